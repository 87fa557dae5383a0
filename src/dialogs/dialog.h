// The base of the program's secondary windows: its own top-level window in the dark style, the row
// builders every dialog is made of, and the placement beside the main window.
//
// A dialog lives exactly as long as its window. The host's DialogSet holds it and lets go of it
// when the window is destroyed (Save, Cancel, the close box, or a rebuild of the main window), and
// every callback of the dialog holds it only weakly: once the window is gone a late callback (a
// timer, a click that was on its way) finds nothing and does nothing.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "dialogs/dialog_host.h"
#include "dialogs/dialog_rows.h"
#include "settings/i18n.h"
#include "tk/tk.h"

namespace qm {

class Dialog;

// The open dialogs of one host, each kept until its window is destroyed. Letting the set go never
// touches Tk, so it may outlive the Tk object; close_all needs the Tk object alive.
class DialogSet {
 public:
  DialogSet();
  ~DialogSet();
  DialogSet(const DialogSet&) = delete;
  DialogSet& operator=(const DialogSet&) = delete;

  // Keeps dialog until its window is destroyed.
  void add(const std::shared_ptr<Dialog>& dialog);
  // Destroys every open dialog's window.
  void close_all();
  std::size_t size() const;
  // The open dialogs of one kind, oldest first.
  template <class D>
  std::vector<std::weak_ptr<D>> of_kind() const {
    std::vector<std::weak_ptr<D>> out;
    for (const auto& d : opened())
      if (auto k = std::dynamic_pointer_cast<D>(d)) out.push_back(k);
    return out;
  }

 private:
  struct State;
  std::vector<std::shared_ptr<Dialog>> opened() const;
  std::shared_ptr<State> st_;
};

// A Tk boolean variable of a dialog (its global name) and what its box stands for.
template <class What>
using VarRow = std::pair<std::string, What>;

class Dialog : public std::enable_shared_from_this<Dialog> {
 public:
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // The dialog's top-level window.
  const std::string& window() const { return top_; }
  // True once the window is gone.
  bool closed() const { return closed_; }
  // Destroys the window, and with it the dialog.
  void close();
  // The value of one of the dialog's boolean variables.
  bool bool_value(const std::string& var) const;
  void set_bool(const std::string& var, bool value);

 protected:
  // Makes the top-level window (title, palette background, always on top, fixed size, transient
  // for the main window). The rows follow in build().
  Dialog(DialogHost& host, const std::string& title);

  // Makes a dialog of kind D, hands it to the host's set and builds its rows. The set is its only
  // owner; callers get a weak handle.
  template <class D, class... A>
  static std::weak_ptr<D> open_dialog(DialogHost& host, A&&... args) {
    std::shared_ptr<D> d(new D(host, std::forward<A>(args)...));
    d->start();
    try {
      d->build();
    } catch (...) {
      d->close();
      throw;
    }
    return d;
  }
  virtual void build() = 0;

  // A callback that runs fn on this dialog (with the callback's arguments A) while its window is
  // open, and does nothing after.
  template <class D, class... A, class F>
  std::function<void(A...)> guard(F fn) {
    return [w = weak_from_this(), fn = std::move(fn)](A... args) mutable {
      const std::shared_ptr<Dialog> self = w.lock();
      if (!self || self->closed_) return;
      fn(static_cast<D&>(*self), args...);
    };
  }
  // The same for an event binding: fn gets the event's fields; once the window is closed the
  // event goes on as if nothing were bound.
  template <class D, class F>
  std::function<std::string(const Args&)> guard_event(F fn) {
    return [w = weak_from_this(), fn = std::move(fn)](const Args& e) mutable -> std::string {
      const std::shared_ptr<Dialog> self = w.lock();
      if (!self || self->closed_) return "";
      if constexpr (std::is_void_v<std::invoke_result_t<F&, D&, const Args&>>) {
        fn(static_cast<D&>(*self), e);
        return "";
      } else {
        return fn(static_cast<D&>(*self), e);
      }
    };
  }

  // ---- row builders: into parent, or into d when parent is empty ----
  void section(const std::string& text, const std::string& parent = "");
  void note(const std::string& text, const std::string& parent = "");
  // A check box on var; packed only without a parent (with one the caller places it).
  std::string check(const std::string& text, const std::string& var, const std::string& parent = "");
  std::string radio(const std::string& text, const std::string& var, const std::string& value,
                    const std::string& parent = "");
  // The bottom row: Save at the right, Cancel left of it (without on_cancel it destroys d), then at
  // the left the left text and, with support, the support and donation links.
  void buttons(std::function<void()> on_save, const std::string& left_text = "", std::function<void()> on_cancel = {},
               bool support = false);
  // Moves the finished dialog beside the main window.
  void place();
  // Chat kinds in two columns, each box beside a swatch of its chat colour, as the game lays out
  // its own chat settings. A box is checked when the selection holds any of its codes; with no
  // selection at all, as default_on says.
  std::vector<VarRow<std::vector<int>>> grid_items(std::span<const ChatItem> items,
                                                   const std::optional<std::vector<int>>& selected, bool default_on);
  // The hourly cap held in the Tk variable var (the settings window's spin box).
  long long _cap_value(const std::string& var) const;

  // One box per channel in a grid laid out as grid_items lays out its items, each starting as
  // checked says; the note that the list fills later when there is none.
  std::vector<std::string> channel_grid(const std::vector<ChannelRow>& rows, const std::vector<bool>& checked);
  // A new boolean variable of this dialog, unset when the window goes.
  std::string bool_var(bool value);
  // A new text variable of this dialog, unset when the window goes, and its value ("" once unset).
  std::string text_var(const std::string& value);
  std::string text_value(const std::string& var) const;

  DialogHost& host;
  Tk& tk;
  const TrPtr T;     // kept from the opening: one dialog never mixes two languages
  std::string d;     // where new rows go
  std::string family;
  std::string f, fb;  // the plain and the bold dialog font

 private:
  friend class DialogSet;
  void start();
  void closed_by_window();
  // The cells of a grid of count boxes in a new frame of d.
  std::vector<std::string> grid_frame(std::size_t count);
  std::string boxed_row(const std::string& cell, const std::string& color, const std::string& text,
                        const std::string& var);

  std::string top_;
  bool closed_ = false;
  std::vector<std::string> vars_;
};

}  // namespace qm
