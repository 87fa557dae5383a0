// test-labels: gui threads
// The see-through regions of the running application with the X11 platform, as a player meets
// them over a red game window: what the screen shows in the chat view's empty space and on its
// text (read from the root window by another client), with and without xcompmgr, and where
// clicks on the feed go.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "base/pytext.h"
#include "settings/tables.h"
#include "ui/appearance/looks.h"
// Last: it brings Xlib's macros.
#include "support/app_on_x.h"
#include "support/appearance_access.h"
#include "support/chat_pipeline_access.h"
#include "support/chat_view_access.h"
#include "support/main_window_access.h"
#include "support/reply_composer_access.h"

namespace qm {
namespace {

using namespace std::chrono_literals;

constexpr unsigned long kRed = 0xff0000;
constexpr char kFeed[] = "#3060c0";
constexpr char kPanel[] = "#17140f";
constexpr char kText[] = "WWWWWWWWWWWWWWWW wer kommt mit in die Mine";

unsigned long rgb_of(const char* hex) {
  const Rgb c = *hex_color_rgb(hex);
  return static_cast<unsigned long>(c.r << 16 | c.g << 8 | c.b);
}
int channel(unsigned long rgb, int shift) { return static_cast<int>((rgb >> shift) & 0xff); }

bool near(unsigned long got, unsigned long want, int slack) {
  if (got > 0xffffff) return false;
  for (int shift : {16, 8, 0})
    if (std::abs(channel(got, shift) - channel(want, shift)) > slack) return false;
  return true;
}
// What the compositor shows for over at alpha a on top of under.
unsigned long blend(unsigned long over, unsigned long under, double a) {
  unsigned long out = 0;
  for (int shift : {16, 8, 0})
    out |= static_cast<unsigned long>(channel(over, shift) * a + channel(under, shift) * (1 - a) + 0.5) << shift;
  return out;
}

class AppLayers : public test::AppOnX {
 protected:
  void SetUp() override {
    AppOnX::SetUp();
    if (HasFatalFailure()) return;
    open_game();
  }

  // The application at 480x400+300+300 over the game, with these looks.
  App& open_with(int feed_op, int panel_op = 100, const char* feed_color = kFeed, const char* panel_color = kPanel) {
    Json s = DEFAULTS();
    s["geometry"] = "480x400+300+300";
    s["look"]["feed"] = {{"color", feed_color}, {"op", feed_op}};
    s["look"]["panel"] = {{"color", panel_color}, {"op", panel_op}};
    open_app(s);
    EXPECT_TRUE(pump([&] { return rect_of(wrapper()).h == 400; }));
    return *app;
  }

  Tk& tk() { return app->root(); }
  const std::string& text() { return widgets_of(app->view()).text; }
  int num(std::initializer_list<Arg> words) { return static_cast<int>(tk().call_int(words)); }

  // The chat view on the screen.
  Rect text_rect() {
    return {num({"winfo", "rootx", text()}), num({"winfo", "rooty", text()}), num({"winfo", "width", text()}),
            num({"winfo", "height", text()})};
  }
  // The display line of a text index on the screen: its text's extent, as `dlineinfo` gives it.
  Rect line_rect(const std::string& index) {
    const auto info = tk().call_list({text(), "dlineinfo", index});
    if (info.size() < 4) return {};
    const Rect t = text_rect();
    auto at = [&](std::size_t i) { return static_cast<int>(py_int(info[i]).value_or(0)); };
    return {t.x + at(0), t.y + at(1), at(2), at(3)};
  }
  // A point of the chat view's empty space, well below its last display line and left of the
  // arrow column at its right edge.
  std::pair<int, int> empty_point() {
    const Rect t = text_rect();
    const Rect last = line_rect("end - 1 char");
    const int y = t.y + t.h - 20;
    EXPECT_GT(y, last.y + last.h + 10) << "no empty space below the last line";
    return {t.x + 40, y};
  }
  // A point of the header's own background, clear of its buttons and labels: the middle of the
  // widest gap between them.
  std::pair<int, int> head_point() {
    const std::string& head = widgets_of(app->window()).head;
    const int x0 = num({"winfo", "rootx", head}), y = num({"winfo", "rooty", head}) + num({"winfo", "height", head}) / 2;
    std::vector<std::pair<int, int>> taken;  // [left, right) of each item
    for (const std::string& child : tk().call_list({"winfo", "children", head}))
      if (tk().call({"winfo", "ismapped", child}) == "1")
        taken.emplace_back(num({"winfo", "rootx", child}), num({"winfo", "rootx", child}) + num({"winfo", "width", child}));
    std::sort(taken.begin(), taken.end());
    int best = x0, widest = 0, from = x0;
    for (const auto& [left, right] : taken) {
      if (left - from > widest) {
        widest = left - from;
        best = from + widest / 2;
      }
      from = std::max(from, right);
    }
    EXPECT_GT(widest, 10) << "the header has no bare background";
    return {best, y};
  }
  // Whether the screen shows rgb at (x, y), once the holes are cut and the compositor has drawn.
  bool shows(std::pair<int, int> at, unsigned long rgb, int slack = 0,
             std::chrono::milliseconds limit = 10s) {
    return pump([&] { return near(x_->pixel(at.first, at.second), rgb, slack); }, limit);
  }
  std::string seen(std::pair<int, int> at) { return hex(x_->pixel(at.first, at.second)); }

  // A chat message handed in the capture thread's way, then drawn.
  MsgPtr say(const std::string& sender, const std::string& body, int code = 7) {
    ChatPipelineTestAccess::incoming(app->pipeline()).put(frame(code, sender, body));
    app->_poll_once();
    return app->pipeline().msgs().empty() ? nullptr : app->pipeline().msgs().back();
  }
  // The text index of the first character of needle's first (or last) place in the chat view.
  std::string index_of(const std::string& needle, bool last = false) {
    if (last) return tk().call({text(), "search", "-backwards", "-exact", "--", needle, "end", "1.0"});
    return tk().call({text(), "search", "-exact", "--", needle, "1.0", "end"});
  }
  // The characters from index on, n of them on one display line, on the screen.
  Rect run_rect(const std::string& index, int n) {
    const auto a = tk().call_list({text(), "bbox", index});
    const auto b = tk().call_list({text(), "bbox", index + " + " + std::to_string(n - 1) + " chars"});
    if (a.size() < 4 || b.size() < 4) return {};
    auto at = [](const std::vector<std::string>& box, std::size_t i) {
      return static_cast<int>(py_int(box[i]).value_or(0));
    };
    const Rect t = text_rect();
    return {t.x + at(a, 0), t.y + at(a, 1), at(b, 0) + at(b, 2) - at(a, 0), at(a, 3)};
  }
  // The colour the chat view draws the character at index in: the foreground of its highest
  // tag that sets one, else the view's own.
  unsigned long fg_at(const std::string& index) {
    const auto tags = tk().call_list({text(), "tag", "names", index});
    for (auto it = tags.rbegin(); it != tags.rend(); ++it) {
      const std::string fg = tk().call({text(), "tag", "cget", *it, "-foreground"});
      if (!fg.empty()) return tk_rgb(fg);
    }
    return tk_rgb(tk().call({text(), "cget", "-foreground"}));
  }
  unsigned long tk_rgb(const std::string& color) {
    const auto c = tk().call_list({"winfo", "rgb", ".", color});
    unsigned long out = 0;
    for (const std::string& v : c) out = out << 8 | static_cast<unsigned long>(py_int(v).value_or(0) >> 8);
    return out;
  }
  // How many pixels of r on the screen are rgb (within slack).
  int count_of(const Rect& r, unsigned long rgb, int slack = 2) {
    int n = 0;
    for (unsigned long p : x_->pixels(r.x, r.y, r.w, r.h))
      if (near(p, rgb, slack)) ++n;
    return n;
  }
  // The count of rgb pixels in r once drawing has settled: the same, and some, on two reads in
  // a row.
  int settled_count(const Rect& r, unsigned long rgb) {
    int last = -1, now = 0;
    pump([&] {
      last = std::exchange(now, count_of(r, rgb));
      std::this_thread::sleep_for(20ms);
      return now > 0 && now == last;
    });
    return now;
  }
  const BackRecord* feed_back() {
    for (const BackRecord& b : AppearanceTestAccess::backs(app->appearance()).plan().backs())
      if (b.region == Region::feed) return &b;
    return nullptr;
  }

  const unsigned long feed_ = rgb_of(kFeed);
  const unsigned long panel_ = rgb_of(kPanel);
  const unsigned long tint_ = blend(feed_, kRed, 0.5);
};

// Without a compositor opacity shows nothing on X11: a translucent region is drawn opaque in its
// colour and gets no back window; a region at 0 is a bare hole either way.
TEST_F(AppLayers, EmptyChatViewShowsTheTintTheGameOrItsColourByOpacityAndCompositor) {
  struct Case {
    bool compositor;
    int op;
    unsigned long shown;
    int slack;
    bool back;        // the feed has a back window
    bool click_goes;  // a click there reaches the game
  };
  for (const Case& c : std::vector<Case>{{true, 50, tint_, 3, true, false},
                                         {true, 0, kRed, 0, false, true},
                                         {false, 50, feed_, 0, false, false},
                                         {false, 0, kRed, 0, false, true}}) {
    SCOPED_TRACE(std::string(c.compositor ? "xcompmgr" : "no compositor") + ", feed at " + std::to_string(c.op));
    if (c.compositor) {
      ASSERT_TRUE(x_->start_compositor());
    }
    open_with(c.op);
    const auto empty = empty_point();
    EXPECT_TRUE(shows(empty, c.shown, c.slack)) << seen(empty) << " vs " << hex(c.shown);
    const auto head = head_point();
    EXPECT_TRUE(shows(head, panel_)) << seen(head) << " vs " << kPanel;
    EXPECT_EQ(feed_back() != nullptr, c.back);
    if (!c.compositor) {
      EXPECT_TRUE(AppearanceTestAccess::backs(app->appearance()).empty());
    }
    EXPECT_EQ(click_reaches_game(empty.first, empty.second), c.click_goes);
    EXPECT_TRUE(near(x_->pixel(empty.first, empty.second), c.shown, c.slack)) << seen(empty) << " after the click";
    EXPECT_EQ(log_entries(), 0) << error_log();
    app.reset();
    ASSERT_TRUE(x_->stop_compositor());
  }
}

// The text of a translucent feed is drawn by the main window itself, not in a hole: its glyphs'
// solid pixels are the text colour exactly, as many as over an opaque feed. Pixels exactly of
// the text colour are what a glyph's full coverage gives whatever lies below it; a tinted or
// cut-out glyph has none. (The anti-aliased edges differ by what they blend with: the feed's
// colour when opaque, the colour key's near-black when translucent; they are not counted.)
TEST_F(AppLayers, TextStaysOpaqueOverATranslucentFeed) {
  ASSERT_TRUE(x_->start_compositor());
  int solid[2] = {0, 0};
  for (int op : {100, 50}) {
    SCOPED_TRACE("feed at " + std::to_string(op));
    open_with(op);
    const auto empty = empty_point();
    ASSERT_TRUE(shows(empty, op == 100 ? feed_ : tint_, 3)) << seen(empty);
    say("Dwalin", kText);
    const std::string w = index_of("WWWW");
    ASSERT_FALSE(w.empty());
    const unsigned long fg = fg_at(w);
    const Rect line = line_rect(w);
    ASSERT_GT(line.w, 100);
    // Drawn and cut: the line's own empty end shows what the feed shows.
    const std::pair<int, int> after_line{line.x + line.w + 10, line.y + line.h / 2};
    EXPECT_TRUE(shows(after_line, op == 100 ? feed_ : tint_, 3)) << seen(after_line);
    solid[op == 50] = settled_count(line, fg);
    app.reset();
  }
  EXPECT_GE(solid[0], 40) << "the opaque feed's text has solid pixels to compare with";
  EXPECT_NEAR(solid[1], solid[0], solid[0] / 50 + 2);
}

// Drawing never changes the window's shape: a line drawn into a hole shows only once the holes
// are cut again, which must follow the redraw within moments.
TEST_F(AppLayers, LineAddedWhileShapedShowsAtOnce) {
  for (bool compositor : {true, false}) {
    SCOPED_TRACE(compositor ? "xcompmgr, feed at 50" : "no compositor, feed at 0");
    if (compositor) {
      ASSERT_TRUE(x_->start_compositor());
    }
    open_with(compositor ? 50 : 0);
    // The same words once drawing and cutting have settled: what the new line must show.
    say("Dwalin", kText);
    const std::string first = index_of(kText);
    ASSERT_FALSE(first.empty());
    const unsigned long fg = fg_at(first);
    const int drawn = settled_count(run_rect(first, 16), fg);
    ASSERT_GE(drawn, 40);
    const auto empty = empty_point();
    ASSERT_TRUE(shows(empty, compositor ? tint_ : kRed, 3)) << seen(empty);
    const long long cuts = app->appearance().holes().cuts();

    say("Kira", kText);
    const std::string added = index_of(kText, true);
    ASSERT_NE(added, first);
    const Rect run = run_rect(added, 16);
    ASSERT_GT(run.w, 50);
    EXPECT_TRUE(pump([&] { return count_of(run, fg) == drawn; }, 1s)) << count_of(run, fg) << " vs " << drawn;
    EXPECT_GT(app->appearance().holes().cuts(), cuts);
    app.reset();
    ASSERT_TRUE(x_->stop_compositor());
  }
}

// On a translucent feed a click between the letters reaches the feed's back window, which must
// select what a click on the opaque chat view selects: the message of the nearest character,
// right of a short line's end too (once it selected nothing there), and nothing in the padding or
// below the last line. The game gets none of these clicks.
TEST_F(AppLayers, AClickBesideAMessageSelectsItOnAnOpaqueAndOnATranslucentFeed) {
  ASSERT_TRUE(x_->start_compositor());
  for (int op : {100, 50}) {
    SCOPED_TRACE("feed at " + std::to_string(op));
    open_with(op);
    const MsgPtr first = say("Dwalin", "Wer kommt mit in die Mine?");
    const MsgPtr second = say("Thrallson", "Ich komme");
    ASSERT_TRUE(first && second && first != second);
    if (op < 100) {
      ASSERT_TRUE(pump([&] { return feed_back() && feed_back()->rect; })) << "the feed's back window is placed";
    }
    // The middle of a space between two words of a message.
    auto gap_of = [&](const std::string& words) {
      const std::string space = tk().call({text(), "search", "-exact", "--", " ", index_of(words), "end"});
      const auto box = tk().call_list({text(), "bbox", space});
      EXPECT_EQ(box.size(), 4u) << space;
      const Rect t = text_rect();
      auto at = [&](std::size_t i) { return box.size() == 4 ? static_cast<int>(py_int(box[i]).value_or(0)) : 0; };
      return std::pair<int, int>{t.x + at(0) + at(2) / 2, t.y + at(1) + at(3) / 2};
    };
    const auto gap = gap_of("kommt mit");
    const Rect line = line_rect(index_of("Ich komme"));
    const std::pair<int, int> right_of_line{line.x + line.w + 60, line.y + line.h / 2};
    const std::pair<int, int> padding{text_rect().x + 4, gap.second};
    ASSERT_LT(right_of_line.first, text_rect().x + text_rect().w - 20) << "inside the text area";
    const unsigned long feed_shown = op == 100 ? feed_ : tint_;
    for (const auto& at : {gap, right_of_line, padding}) EXPECT_TRUE(shows(at, feed_shown, 3)) << seen(at);

    const int presses = game_presses();
    EXPECT_EQ(ReplyComposerTestAccess::target_ptr(app->reply()), nullptr);
    // Far enough apart in time that no two clicks make a double click, which whispers instead.
    auto click_at = [&](std::pair<int, int> at) {
      xdotool({"sleep", "0.7", "mousemove", std::to_string(at.first), std::to_string(at.second), "click", "1"});
    };
    click_at(gap);
    ASSERT_TRUE(pump([&] { return ReplyComposerTestAccess::target_ptr(app->reply()) == first; }))
        << "the gap selects its message";
    click_at(right_of_line);
    ASSERT_TRUE(pump([&] { return ReplyComposerTestAccess::target_ptr(app->reply()) == second; }))
        << "right of the line's end selects it";
    // A click on the selected message clears the target; had the click before it selected the
    // message too, the target would be set again.
    for (const auto& [nothing, where] : {std::pair{empty_point(), "below the last line"}, std::pair{padding, "in the padding"}}) {
      click_at(nothing);
      click_at(right_of_line);
      ASSERT_TRUE(pump([&] { return ReplyComposerTestAccess::target_ptr(app->reply()) == nullptr; }))
          << "a click " << where << " selects nothing";
      click_at(right_of_line);
      ASSERT_TRUE(pump([&] { return ReplyComposerTestAccess::target_ptr(app->reply()) == second; }));
    }
    EXPECT_EQ(game_presses(), presses) << "the window took every click";
    EXPECT_EQ(log_entries(), 0) << error_log();
    app.reset();
  }
}

// Hidden on the addon's request the tinted feed shows the game bare; shown again, the back
// window has its alpha back.
TEST_F(AppLayers, OverlayHideClearsTheTintAndShowBringsItBack) {
  ASSERT_TRUE(x_->start_compositor());
  open_with(50);
  const auto empty = empty_point();
  ASSERT_TRUE(shows(empty, tint_, 3)) << seen(empty);
  const auto head = head_point();
  app->appearance()._overlay_hide();
  EXPECT_TRUE(shows(empty, kRed)) << seen(empty);
  EXPECT_TRUE(shows(head, kRed)) << seen(head) << ": the whole window is clear";
  ASSERT_TRUE(feed_back());
  EXPECT_EQ(feed_back()->op, 0.5) << "the wanted alpha is kept";
  app->appearance()._overlay_show();
  EXPECT_TRUE(shows(empty, tint_, 3)) << seen(empty);
  EXPECT_TRUE(shows(head, panel_)) << seen(head);
  EXPECT_EQ(log_entries(), 0) << error_log();
}

// Once the back windows stayed where the window had been: the tint was missing at the new place,
// a dark rectangle stayed at the old one, and the bare header let presses through to the game.
TEST_F(AppLayers, BackWindowsMoveWithTheWindowHoweverItMoves) {
  enum class Move { handle, wm_geometry, other_client, collapsed_handle };
  const char* names[] = {"dragged by the handle", "moved by wm geometry", "moved by another client",
                         "dragged collapsed"};
  constexpr int dx = 460, dy = 80;  // still over the game, clear of the old place's header and chat
  ASSERT_TRUE(x_->start_compositor());
  for (Move move : {Move::handle, Move::wm_geometry, Move::other_client, Move::collapsed_handle}) {
    for (int panel_op : {100, 50}) {
      SCOPED_TRACE(std::string(names[static_cast<int>(move)]) + ", panel at " + std::to_string(panel_op));
      open_with(50, panel_op);
      const unsigned long head_shown = panel_op == 100 ? panel_ : blend(panel_, kRed, 0.5);
      const auto head = head_point(), feed = empty_point();
      ASSERT_TRUE(shows(head, head_shown, 3)) << seen(head);
      ASSERT_TRUE(shows(feed, tint_, 3)) << seen(feed);
      ASSERT_EQ(AppearanceTestAccess::backs(app->appearance()).plan().backs().size(), panel_op == 100 ? 1u : 3u);

      // The window at its place moved by (x, y), with or without the chat area, and nothing left
      // where it was moved from, by (from_x, from_y); all at once: well before the once-a-second
      // restack of the back windows.
      auto expect_at = [&](int x, int y, int from_x, int from_y, bool with_feed) {
        ASSERT_TRUE(pump([&] { return rect_of(wrapper()).x == 300 + x && rect_of(wrapper()).y == 300 + y; }))
            << "at " << rect_of(wrapper()).x << "," << rect_of(wrapper()).y;
        const std::pair<int, int> head_now{head.first + x, head.second + y}, feed_now{feed.first + x, feed.second + y};
        const std::pair<int, int> head_was{head.first + from_x, head.second + from_y};
        const std::pair<int, int> feed_was{feed.first + from_x, feed.second + from_y};
        EXPECT_TRUE(shows(head_now, head_shown, 3, 3s)) << seen(head_now) << " vs " << hex(head_shown) << " at the new place";
        if (with_feed) {
          EXPECT_TRUE(shows(feed_now, tint_, 3, 3s)) << seen(feed_now) << " vs " << hex(tint_) << " at the new place";
        }
        EXPECT_TRUE(shows(head_was, kRed, 0, 3s)) << seen(head_was) << " at the old place";
        EXPECT_TRUE(shows(feed_was, kRed, 0, 3s)) << seen(feed_was) << " at the old place";
      };
      const std::string& handle = widgets_of(app->window()).handle;
      const int hx = num({"winfo", "rootx", handle}) + 4, hy = num({"winfo", "rooty", handle}) + 6;
      switch (move) {
        case Move::handle:
          drag(hx, hy, dx, dy, false);  // checked while the button is held
          expect_at(dx, dy, 0, 0, true);
          release();
          break;
        case Move::wm_geometry:
          tk().call({"wm", "geometry", ".", "+" + std::to_string(300 + dx) + "+" + std::to_string(300 + dy)});
          expect_at(dx, dy, 0, 0, true);
          break;
        case Move::other_client:
          xdotool({"windowmove", std::to_string(wrapper()), std::to_string(300 + dx), std::to_string(300 + dy)});
          expect_at(dx, dy, 0, 0, true);
          break;
        case Move::collapsed_handle:
          app->appearance().toggle_collapse();
          ASSERT_TRUE(pump([&] { return rect_of(wrapper()).h < 100; }));
          drag(hx, hy, dx, dy, false);
          expect_at(dx, dy, 0, 0, false);
          release();
          // Expanding puts the window back where it was collapsed.
          app->appearance().toggle_collapse();
          ASSERT_TRUE(pump([&] { return rect_of(wrapper()).h == 400; }));
          expect_at(0, 0, dx, dy, true);
          break;
      }
      const std::pair<int, int> head_now{head.first + (move == Move::collapsed_handle ? 0 : dx),
                                         head.second + (move == Move::collapsed_handle ? 0 : dy)};
      EXPECT_FALSE(click_reaches_game(head_now.first, head_now.second)) << "the header takes its presses";
      EXPECT_EQ(log_entries(), 0) << error_log();
      app.reset();
    }
  }
}

// Once a look in the colour key itself made its opaque region see-through.
TEST_F(AppLayers, ALookInTheColourKeyIsDrawnInItsNearestOtherColour) {
  constexpr unsigned long kStandIn = 0x010204;
  struct Case {
    bool compositor;
    bool feed_is_key;  // else the panel is
    int key_op, other_op;
  };
  for (const Case& c : std::vector<Case>{{true, false, 100, 50}, {true, true, 100, 50}, {false, false, 50, 0}}) {
    SCOPED_TRACE(std::string(c.compositor ? "xcompmgr" : "no compositor") + ", " + (c.feed_is_key ? "feed" : "panel") +
                 " in the key at " + std::to_string(c.key_op) + ", the other look at " + std::to_string(c.other_op));
    if (c.compositor) {
      ASSERT_TRUE(x_->start_compositor());
    }
    if (c.feed_is_key) {
      open_with(c.key_op, c.other_op, CLEAR_KEY);
    } else {
      open_with(c.other_op, c.key_op, kFeed, CLEAR_KEY);
    }
    const auto at = c.feed_is_key ? empty_point() : head_point();
    EXPECT_TRUE(shows(at, kStandIn)) << seen(at);
    EXPECT_FALSE(click_reaches_game(at.first, at.second));
    // Painted in the stand-in, the region still follows the next look.
    const Json sel = app->pipeline().settings().at("sel");
    app->dialogs().preview_look(Json{{"feed", {{"color", kFeed}, {"op", 100}}}, {"panel", {{"color", kPanel}, {"op", 100}}}},
                                sel);
    EXPECT_TRUE(shows(at, c.feed_is_key ? feed_ : panel_)) << seen(at);
    EXPECT_EQ(log_entries(), 0) << error_log();
    app.reset();
    ASSERT_TRUE(x_->stop_compositor());
  }
}

// Once a back window destroyed by another client never came back: its region stayed a bare hole.
TEST_F(AppLayers, ABackWindowDestroyedByAnotherClientComesBack) {
  ASSERT_TRUE(x_->start_compositor());
  open_with(50);
  const auto empty = empty_point();
  ASSERT_TRUE(shows(empty, tint_, 3)) << seen(empty);
  ASSERT_TRUE(feed_back());
  const BackId first = feed_back()->id;
  const auto back = x11::wrapper_window(tk(), AppearanceTestAccess::backs(app->appearance()).path_of(first));
  ASSERT_TRUE(back);
  XDestroyWindow(x_->probe(), *back);
  XSync(x_->probe(), False);
  EXPECT_TRUE(pump([&] { return feed_back() && feed_back()->id != first && feed_back()->rect; }))
      << "made again and placed";
  // Its set-up and placing take moments: the next sync comes within a tick.
  EXPECT_TRUE(shows(empty, tint_, 3, 3s)) << seen(empty);
  EXPECT_FALSE(click_reaches_game(empty.first, empty.second)) << "the new back window takes the click";
  EXPECT_EQ(log_entries(), 0) << error_log();
}

}  // namespace
}  // namespace qm
