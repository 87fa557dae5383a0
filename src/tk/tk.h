// The program's only road to Tcl/Tk 8.6. Calls are lists of words, never scripts, so a "[" or "$"
// in a stranger's chat line stays a character. No error on the event loop (a throwing callback, a
// Tcl background error, an X protocol error) ends the program: it goes to the error sink.
//
// Text in and out is UTF-8; Tk still counts a character outside the BMP as two in widget indices.
// A Tk object belongs to the thread that made it.
#pragma once
#include "base/exception_trace.h"
#include <concepts>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

struct _XDisplay;

namespace qm {

// A Tcl command failed; what() is Tcl's error text.
class TclError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// One word of a Tcl call: text, or a number written as Tcl reads it.
class Arg {
 public:
  Arg(std::string s) : text_(std::move(s)) {}
  Arg(std::string_view s) : text_(s) {}
  Arg(const char* s) : text_(s ? s : "") {}
  template <class T>
    requires(std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char>)
  Arg(T v) : text_(std::to_string(v)) {}
  Arg(double v);
  template <std::same_as<bool> B>  // no silent pointer-to-bool conversion
  Arg(B v) : text_(v ? "1" : "0") {}
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

using Words = std::vector<Arg>;
// The words Tk hands to a callback (the %-field values of a binding, the arguments of a command).
using Args = std::vector<std::string>;

// A Tcl list whose elements are exactly the given texts (for options that take a list, such as
// -tags or -values). Only characters special to Tcl are escaped; UTF-8 passes unchanged.
std::string tcl_list(const std::vector<std::string>& items);

// The result a binding callback returns to stop the event's other bindings (Tk's "break").
inline const std::string kBreak = "break";

// A C++ callback as Tcl calls it. Accepts callables taking (const Args&) or nothing and returning
// nothing or text (the Tcl result; kBreak from a binding stops the event's further bindings).
class Callback {
 public:
  Callback() = default;
  template <class F>
    requires(!std::same_as<std::remove_cvref_t<F>, Callback>)
  Callback(F&& f) : fn_(wrap(std::forward<F>(f))) {}
  std::string operator()(const Args& args) const { return fn_(args); }
  explicit operator bool() const { return static_cast<bool>(fn_); }

 private:
  template <class F>
  static std::function<std::string(const Args&)> wrap(F&& f) {
    using Fn = std::remove_cvref_t<F>;
    if constexpr (std::is_invocable_v<Fn&, const Args&>) {
      using R = std::invoke_result_t<Fn&, const Args&>;
      if constexpr (std::is_void_v<R>)
        return [g = Fn(std::forward<F>(f))](const Args& a) mutable {
          g(a);
          return std::string();
        };
      else
        return [g = Fn(std::forward<F>(f))](const Args& a) mutable { return std::string(g(a)); };
    } else {
      static_assert(std::is_invocable_v<Fn&>, "a callback takes (const Args&) or nothing");
      using R = std::invoke_result_t<Fn&>;
      if constexpr (std::is_void_v<R>)
        return [g = Fn(std::forward<F>(f))](const Args&) mutable {
          g();
          return std::string();
        };
      else
        return [g = Fn(std::forward<F>(f))](const Args&) mutable { return std::string(g()); };
    }
  }
  std::function<std::string(const Args&)> fn_;
};

// Receives the trace of every error caught on the event loop, written so that the error log can
// take it as it is: the place first, the kind and message on the last line, a line end after.
// X protocol errors on Tk's display (which Xlib would otherwise end the process for) arrive too,
// from inside Xlib's error handling: a sink must not call Tk or Xlib.
using ErrorSink = std::function<void(const std::string& trace)>;

// The window class (WM_CLASS) of every Tk root window, the taskbar identity on X11. Applies to the
// live Tk objects of this thread and to those made later.
void set_app_class(const std::string& name);

// Rings the bell of the live Tk object of this thread; false when there is none.
bool ring_bell();

// The X display of the live Tk object of this thread, for window operations of the platform
// layer; null when there is none.
_XDisplay* live_x_display();

namespace tk_detail {
struct State;
struct TimerTable;
}  // namespace tk_detail

// A pending `after` timer. Copyable; cancel() is safe after the timer fired, twice, or after the Tk
// object is gone. Dropping the handle does not cancel the timer.
class TimerHandle {
 public:
  TimerHandle() = default;
  void cancel();
  bool pending() const;

 private:
  friend class Tk;
  TimerHandle(std::weak_ptr<tk_detail::TimerTable> t, std::uint64_t id) : table_(std::move(t)), id_(id) {}
  std::weak_ptr<tk_detail::TimerTable> table_;
  std::uint64_t id_ = 0;
};

struct TkOptions {
  // The application name (first part of WM_CLASS, `tk appname`).
  std::string app_name = "quillmot";
  // The root window's class; empty: the one set with set_app_class, else Tk's default.
  std::string class_name;
  // Where caught errors go; unset: standard error.
  ErrorSink error_sink;
};

// One Tcl interpreter with Tk loaded; the root window is ".".
class Tk {
 public:
  // Throws TclError when Tcl or Tk cannot start (no display, for instance).
  explicit Tk(TkOptions options = {});
  ~Tk();
  Tk(const Tk&) = delete;
  Tk& operator=(const Tk&) = delete;

  // Runs one Tcl command; returns its result. Throws TclError with Tcl's message on failure.
  std::string call(std::initializer_list<Arg> words);
  std::string call(const Words& words);
  std::string call(const std::vector<std::string>& words);
  // The same, with the result read as a Tcl list or an integer.
  std::vector<std::string> call_list(std::initializer_list<Arg> words);
  std::vector<std::string> call_list(const Words& words);
  long long call_int(std::initializer_list<Arg> words);
  // Splits a Tcl list. Throws TclError when text is no valid list.
  std::vector<std::string> split_list(const std::string& text);

  // Registers fn as a Tcl command and returns its name, for -command options, `wm protocol` and the
  // like. With an owner widget path the command is freed when that widget is destroyed; without
  // one it lives until forget() or the end of the Tk object. `where` names it in error traces.
  std::string command(Callback fn, const std::string& owner = "", const std::string& where = "");
  // Frees a registered command now (unknown names are ignored).
  void forget(const std::string& name);

  // `bind target sequence`: fn receives the values of fields ("%x", "%W", ...), in order. A new
  // binding for the same target and sequence frees the old one unless add is set (Tk's "+").
  // Bindings of a widget path are freed with the widget; those of a class or "all" live on.
  void bind(const std::string& target, const std::string& sequence, Callback fn,
            const std::vector<std::string>& fields = {}, bool add = false);
  void unbind(const std::string& target, const std::string& sequence);
  // `text tag bind` and `canvas bind` with the same rules; freed with the widget.
  void tag_bind(const std::string& text, const std::string& tag, const std::string& sequence,
                Callback fn, const std::vector<std::string>& fields = {});
  void item_bind(const std::string& canvas, const std::string& tag_or_id,
                 const std::string& sequence, Callback fn, const std::vector<std::string>& fields = {});
  // `text tag delete` that also frees the callbacks bound to those tags.
  void tag_delete(const std::string& text, const std::vector<std::string>& tags);

  // Runs fn once after ms milliseconds (0: at the next event round).
  TimerHandle after(int ms, Callback fn, const std::string& where = "");
  // Runs fn once when Tk is next idle, after the redraws already waiting (Tcl's `after idle`).
  TimerHandle after_idle(Callback fn, const std::string& where = "");

  // Number of live registered commands (bindings and -command callbacks, not timers).
  std::size_t callback_count() const;
  std::size_t timer_count() const;

  // Event loop: until the root window is destroyed (quit() or the window's close).
  void mainloop();
  // Handles one event; with wait, sleeps until there is one. False when none was handled.
  bool do_one_event(bool wait = false);
  // Handles every pending event and idle task without waiting (Tcl's `update`).
  void update();
  // Destroys the root window, which ends mainloop().
  void quit();
  bool root_alive() const;
  // Runs when another X client destroys the root window's X window, which Tk would otherwise not
  // notice; the root is destroyed afterwards unless the handler did it (quit()). It runs inside
  // the event's handling; X errors from the dead windows are not reported from then on.
  void set_root_lost_handler(std::function<void()> handler);

  // Where caught errors go from now on.
  void set_error_sink(ErrorSink sink);
  // Reports an error trace to the sink (for code that catches its own errors on the GUI thread).
  void report_error(const std::string& trace);

  // Replaces the clipboard's content with text (`clipboard clear`, then `clipboard append`); a
  // text that begins with "-" is still text. Tk serves it from this process, so it can be pasted
  // while the event loop turns. The text ends at a NUL character. Throws TclError when Tk refuses.
  void set_clipboard(std::string_view text);

  // Tk's X display, for window styles that Tk does not offer; null once the root is gone.
  _XDisplay* x_display() const;

 private:
  std::unique_ptr<tk_detail::State> st_;
  std::shared_ptr<tk_detail::TimerTable> timers_;

  // A timer after ms milliseconds, or an idle call.
  TimerHandle schedule(std::optional<int> ms, Callback fn, const std::string& where);
  void bind_impl(const std::string& group, const std::string& owner, Words prefix,
                 const std::string& sequence, Callback fn, const std::vector<std::string>& fields,
                 bool add);
};


}  // namespace qm
