// test-labels: gui threads
// The built program under a window manager, beside a stand-in for the game: the keys must reach
// the program only while the player types in its entry, and go back to the game after Enter or a
// click on the game. With a model server on 127.0.0.1 and the addon's strip painted at a screen
// edge, replies from the entry, the suggestion chips and the game reach the clipboard without the
// keys ever landing in the wrong window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

#include "settings/tables.h"
#include "support/gate.h"
#include "support/ollama_server.h"
#include "support/pipeline_harness.h"
#include "support/strip_encoder.h"
#include "support/strip_window.h"
#include "support/program_child.h"
// Last: they bring Xlib's macros.
#include "support/clipboard_paste.h"
#include "support/game_window.h"
#include <X11/Xutil.h>

namespace qm {
namespace {

using Clock = std::chrono::steady_clock;

bool eventually(const std::function<bool()>& pred, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const auto end = Clock::now() + limit;
  while (!pred()) {
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

void xdotool(const std::string& args) { ASSERT_EQ(std::system(("xdotool " + args).c_str()), 0) << args; }

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
};

// Where window lies on the screen.
Rect screen_rect(Display* d, Window window) {
  XWindowAttributes a{};
  XGetWindowAttributes(d, window, &a);
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(d, window, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return {x, y, a.width, a.height};
}

// The bounding box of the pixels of exactly colour rgb inside r on the screen; nullopt when none.
std::optional<Rect> find_colour(Display* d, const Rect& r, unsigned long rgb) {
  XImage* img = XGetImage(d, DefaultRootWindow(d), r.x, r.y, r.w, r.h, AllPlanes, ZPixmap);
  if (!img) return std::nullopt;
  int x0 = r.w, y0 = r.h, x1 = -1, y1 = -1;
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x)
      if ((XGetPixel(img, x, y) & 0xffffff) == rgb) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
      }
  XDestroyImage(img);
  if (x1 < 0) return std::nullopt;
  return Rect{r.x + x0, r.y + y0, x1 - x0 + 1, y1 - y0 + 1};
}

// How many separate stretches of exactly colour rgb the screen column x holds from y on, h high.
int colour_runs(Display* d, int x, int y, int h, unsigned long rgb) {
  XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, 1, h, AllPlanes, ZPixmap);
  if (!img) return 0;
  int runs = 0;
  bool in = false;
  for (int i = 0; i < h; ++i) {
    const bool now = (XGetPixel(img, 0, i) & 0xffffff) == rgb;
    runs += now && !in;
    in = now;
  }
  XDestroyImage(img);
  return runs;
}

void click_middle(const Rect& r) {
  xdotool("mousemove " + std::to_string(r.x + r.w / 2) + " " + std::to_string(r.y + r.h / 2) + " click 1");
}

class ProgramFocus : public ::testing::Test, public test::ProgramFixture {
 protected:
  void SetUp() override {
    if (!std::filesystem::exists(test::program_path())) GTEST_SKIP() << "the program is not built";
    d_ = XOpenDisplay(nullptr);
    ASSERT_NE(d_, nullptr);
    wm_.emplace(d_);
    ASSERT_TRUE(wm_->running()) << "no window manager";
  }
  void TearDown() override {
    if (d_) XCloseDisplay(d_);
  }

  Display* d_ = nullptr;
  std::optional<test::WindowManager> wm_;
};

TEST_F(ProgramFocus, TheEntryTakesTheFocusForTypingAndTheGameGetsItBack) {
  Json s = DEFAULTS();
  s["show_entry"] = true;
  s["onboarded"] = true;
  s["geometry"] = "420x560+1450+100";
  write_settings(s);
  test::GameWindow game(d_, "quillmot focus game");  // the window manager centres it
  ASSERT_TRUE(test::activate(d_, game.id())) << "the game never got the focus";

  test::ProgramChild child({test::program_path().string()}, {"APPDATA=" + dir.path().string()});
  ASSERT_TRUE(child.started());
  const std::optional<unsigned long> window = test::wait_for_window(APP_TITLE, child);
  ASSERT_TRUE(window) << "no window appeared";
  std::this_thread::sleep_for(std::chrono::milliseconds(600));  // past the no-activate style at 400 ms
  EXPECT_EQ(test::input_focus(d_), game.id()) << "the overlay took the focus by appearing";

  // The reply entry is the one place in the window drawn in its own dark blue.
  std::optional<Rect> entry;
  ASSERT_TRUE(eventually([&] { return (entry = find_colour(d_, screen_rect(d_, *window), 0x080d18)).has_value(); }))
      << "no reply entry on the screen";
  ASSERT_GT(entry->w, 100);

  click_middle(*entry);
  ASSERT_TRUE(eventually([&] { return test::input_focus(d_) == *window; }))
      << "the focus is " << test::input_focus(d_) << ", the program's window " << *window;
  game.key_presses();
  xdotool("type --delay 30 'hello there'");
  xdotool("key Return");
  // With translation off the typed text goes to the clipboard as it is.
  std::optional<std::string> pasted;
  ASSERT_TRUE(eventually([&] { return (pasted = test::paste_from_elsewhere(dir)) == "hello there"; }))
      << "the clipboard holds '" << pasted.value_or("(nothing)") << "'";
  EXPECT_EQ(game.key_presses(), 0) << "the typing reached the game";
  EXPECT_TRUE(eventually([&] { return test::input_focus(d_) == game.id(); })) << "the copy handed the focus back";

  // Into the entry again, then a click on the game: the game has the keys.
  click_middle(*entry);
  ASSERT_TRUE(eventually([&] { return test::input_focus(d_) == *window; }));
  click_middle(screen_rect(d_, game.id()));
  ASSERT_TRUE(eventually([&] { return test::input_focus(d_) == game.id(); })) << "the click gave the game no focus";
  xdotool("type --delay 30 z");
  EXPECT_TRUE(eventually([&] { return game.key_presses() > 0; })) << "the game gets no keys";

  ASSERT_TRUE(test::send_close(*window));
  const std::optional<int> status = child.wait(std::chrono::seconds(20));
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_FALSE(std::filesystem::exists(data() / "errors.log")) << error_log();
}

// Opens the gate when the test ends, however it ends, before the server that waits at it stops.
struct OpenAtEnd {
  std::shared_ptr<test::Gate> gate;
  ~OpenAtEnd() { gate->open(); }
};

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(ProgramFocus, KeysStayInTheEntryWhileAReplyIsTranslatedAndEveryRoadFillsTheClipboard) {
  auto strip = test::StripWindow::open();
  ASSERT_TRUE(strip);
  auto slow = std::make_shared<test::Gate>();
  // Chat lines come back in English, suggestions as three options, replies in German; the first
  // reply only when the test says so.
  test::OllamaServer ollama([slow](const Json& body, std::size_t) {
    return test::reply_model_answer(body, [&](const std::string& user) -> std::string {
      if (contains(user, "see you soon and bye now")) return "Bis bald und tschüss!";
      if (contains(user, "see you soon")) {
        slow->wait();
        return "Bis bald!";
      }
      return "Wie bitte?";
    });
  });
  OpenAtEnd open_at_end{slow};
  auto asked = [&](const std::string& part) {
    for (const std::string& b : ollama.bodies())
      if (contains(b, part)) return true;
    return false;
  };

  Json s = DEFAULTS();
  ollama.use_in(s);
  s["show_entry"] = true;
  s["suggest"] = true;
  s["onboarded"] = true;
  s["geometry"] = "420x620+1450+100";
  write_settings(s);
  test::GameWindow game(d_, "quillmot reply game");  // the window manager centres it
  ASSERT_TRUE(test::activate(d_, game.id())) << "the game never got the focus";

  test::ProgramChild child({test::program_path().string()}, {"APPDATA=" + dir.path().string()});
  ASSERT_TRUE(child.started());
  const std::optional<unsigned long> window = test::wait_for_window(APP_TITLE, child);
  ASSERT_TRUE(window) << "no window appeared";
  const Rect win = screen_rect(d_, *window);
  std::optional<std::string> pasted;
  auto clipboard_is = [&](const std::string& line) {
    return eventually([&] { return (pasted = test::paste_from_elsewhere(dir)) == line; });
  };
  // The entry moves when the suggestion panel folds or the result line changes its height: it is
  // looked for before every click, until two looks a moment apart find it in the same place.
  auto click_entry = [&] {
    std::optional<Rect> entry, again;
    ASSERT_TRUE(eventually([&] {
      entry = find_colour(d_, win, 0x080d18);
      std::this_thread::sleep_for(std::chrono::milliseconds(150));
      again = find_colour(d_, win, 0x080d18);
      return entry && again && entry->x == again->x && entry->y == again->y && entry->w == again->w &&
             entry->h == again->h;
    })) << "no reply entry on the screen";
    click_middle(*entry);
    ASSERT_TRUE(eventually([&] { return test::input_focus(d_) == *window; }))
        << "the click into the entry gave the program no focus";
  };

  // The addon's strip at the top edge carries Kira's whisper, which becomes the reply target and
  // gets its reply options.
  test::StripStyle style;
  style.block = 3;
  const std::vector<std::uint8_t> whisper = test::frame_bytes(700, 3, "Kira", "Hallo, kannst du mir helfen?");
  const std::vector<std::uint8_t> empty_tr = test::frame_bytes(701, TR_REQUEST, "3|Kira", "");
  const int span = std::max(test::strip_image(whisper, style).width, test::strip_image(empty_tr, style).width);
  strip->show(whisper, style, test::Edge::top, 30, 20, span);
  // The chips are drawn in their own colour in the reply area, the lower half of the window (the
  // chat view above may use it as well).
  const Rect reply_area{win.x, win.y + win.h / 2, win.w, win.h / 2};
  // Tk may show the first chip before the reply area has grown to hold all three: the chips are
  // in place once all three show. The pointer stays off them, which would light one up.
  xdotool("mousemove 5 1070");
  std::optional<Rect> chips;
  ASSERT_TRUE(eventually(
      [&] {
        chips = find_colour(d_, reply_area, 0x211c15);
        return chips && colour_runs(d_, chips->x + 1, chips->y, chips->h, 0x211c15) == 3;
      },
      std::chrono::seconds(30)))
      << "no reply options appeared; the model was asked " << ollama.bodies().size() << " times";
  EXPECT_EQ(test::input_focus(d_), game.id()) << "the overlay took the focus";

  // A picked option replaces what the entry holds: what is typed afterwards is a line of its own.
  ASSERT_NO_FATAL_FAILURE(click_entry());
  game.key_presses();
  xdotool("type --delay 30 42");
  click_middle(Rect{chips->x, chips->y, chips->w, 12});  // the first chip
  EXPECT_TRUE(clipboard_is("/w Kira Klar, wo bist du?")) << "the clipboard holds '" << pasted.value_or("(nothing)") << "'";
  EXPECT_TRUE(eventually([&] { return test::input_focus(d_) == game.id(); })) << "the copy handed the focus back";
  EXPECT_TRUE(eventually([&] { return !find_colour(d_, reply_area, 0x211c15); })) << "the options did not fold away";
  ASSERT_NO_FATAL_FAILURE(click_entry());
  xdotool("type --delay 30 7");
  xdotool("key Return");
  EXPECT_TRUE(clipboard_is("/w Kira 7")) << "the clipboard holds '" << pasted.value_or("(nothing)") << "'";
  EXPECT_TRUE(eventually([&] { return test::input_focus(d_) == game.id(); })) << "the copy handed the focus back";

  // A reply the model is slow to translate: the player goes on typing, before and after its result
  // arrives, and every key reaches the entry.
  ASSERT_NO_FATAL_FAILURE(click_entry());
  xdotool("type --delay 30 'see you soon'");
  xdotool("key Return");
  ASSERT_TRUE(slow->wait_until_waiting()) << "the reply never reached the model";
  xdotool("type --delay 30 ' and bye'");
  slow->open();
  EXPECT_TRUE(clipboard_is("/w Kira Bis bald!")) << "the clipboard holds '" << pasted.value_or("(nothing)") << "'";
  EXPECT_EQ(test::input_focus(d_), *window) << "the result took the keys away while the player typed";
  xdotool("type --delay 30 ' now'");
  xdotool("key Return");
  EXPECT_TRUE(clipboard_is("/w Kira Bis bald und tschüss!"))
      << "the clipboard holds '" << pasted.value_or("(nothing)") << "'";
  EXPECT_TRUE(asked("see you soon and bye now")) << "the entry missed keys";
  EXPECT_EQ(game.key_presses(), 0) << "keys typed for the entry reached the game";
  EXPECT_TRUE(eventually([&] { return test::input_focus(d_) == game.id(); }))
      << "the copy that cleared the entry handed the focus back";

  // "/tr" without text in the game: the prepared whisper command alone, to paste and type after.
  strip->show(empty_tr, style, test::Edge::top, 30, 20, span);
  EXPECT_TRUE(clipboard_is("/qmw Kira» ")) << "the clipboard holds '" << pasted.value_or("(nothing)") << "'";
  strip->hide();

  ASSERT_TRUE(test::send_close(*window));
  const std::optional<int> status = child.wait(std::chrono::seconds(20));
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_FALSE(std::filesystem::exists(data() / "errors.log")) << error_log();
}

}  // namespace
}  // namespace qm
