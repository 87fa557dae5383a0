// Shared widget factories, so that every window of the program looks alike and like the game's.
// Buttons are Labels or Canvases rather than Tk buttons, whose look follows the platform; they act
// on the press of the left button, not on its release.
#pragma once
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "settings/tables.h"
#include "tk/tk.h"
#include "ui/window/slider_math.h"

namespace qm {

// Whether the widget exists now; an empty path names none.
bool widget_exists(Tk& tk, const std::string& path);

// A fresh child path of parent (".a" + ".w12"), unique within this Tk object.
std::string new_child(Tk& tk, const std::string& parent, const std::string& stem = "w");

// A Label acting as a flat text button. extra: further Label options, passed unchanged.
std::string flat_button(Tk& tk, const std::string& parent, const std::string& text, std::function<void()> cmd,
                        const std::string& bg = PANEL, const std::string& fg = MUTED,
                        const std::string& hover = TEXT, const std::vector<std::string>& extra = {});
// The resting text colour a flat button returns to when the pointer leaves it.
std::string flat_button_fg(Tk& tk, const std::string& button);
// Sets both the button's text colour and its resting colour.
void set_flat_button_fg(Tk& tk, const std::string& button, const std::string& fg);

// A dark-red framed Label button; font empty: the toolkit's default Label font.
std::string wow_button(Tk& tk, const std::string& parent, const std::string& text, std::function<void()> cmd,
                       const std::string& font = "", int padx = 16, int pady = 4);
// A round close button on a d x d Canvas.
std::string wow_close_button(Tk& tk, const std::string& parent, std::function<void()> cmd, int d = 18);
// A 12 x 12 colour patch inside a 1-pixel light-grey border; stays 14 x 14 in any row.
std::string color_swatch(Tk& tk, const std::string& parent, const std::string& hexcol);
// Language menu labels for codes, measured in font (a named font or a description; TkMenuFont
// when it is neither).
std::vector<std::pair<std::string, std::string>> lang_labels(Tk& tk, const std::vector<std::string>& codes,
                                                             const std::string& ui, const std::string& font);

// A whole-number slider on a Canvas, for the same reason as the buttons. Its state is
// owned by the Canvas's bindings, so a dialog may drop the handle and the slider still works.
class Slider {
 public:
  struct Options {
    int length = 200;
    std::string suffix;
    std::function<void(int)> command;          // on every change of value, by mouse, wheel or set
    std::function<std::string(int)> fmt;       // the whole label; suffix is then not used
    std::function<int(int)> snap;              // applied after clamping; kept as returned
    std::string font_family;                   // empty: the interface font, read at each redraw
    // Asked at each wheel event over the slider; false leaves the event to the window (one whose
    // area scrolls). Empty: the slider always takes the wheel.
    std::function<bool()> takes_wheel;
  };
  Slider(Tk& tk, const std::string& parent, int lo, int hi, int value, Options options);
  Slider(Tk& tk, const std::string& parent, int lo, int hi, int value) : Slider(tk, parent, lo, hi, value, Options{}) {}

  const std::string& path() const;
  void set(double v);
  int get() const;
  double _x() const;
  void _draw();

 private:
  struct State;
  std::shared_ptr<State> st_;
};

}  // namespace qm
