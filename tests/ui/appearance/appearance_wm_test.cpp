// test-labels: gui threads
// The window frame and the overlay on a real X server of the test's own with openbox (and, where
// asked, xcompmgr): the built program dragged and resized with real pointer events, the close box
// of a framed window, collapsing, and the addon's hide and show lines painted as strip frames for
// the running application with the X11 platform, its capture thread and a game window below it.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "dialogs/settings_dialog.h"
#include "dialogs/tab_dialog.h"
#include "support/appearance_access.h"
#include "support/chat_pipeline_access.h"
#include "support/chat_view_access.h"
#include "support/main_window_access.h"
#include "support/strip_encoder.h"
#include "support/strip_window.h"
#include "ui/appearance/frame_math.h"
// Last: they bring Xlib's macros.
#include "support/app_on_x.h"
#include "support/program_child.h"

namespace qm {
namespace {

using namespace std::chrono_literals;

class AppearanceWm : public test::AppOnX {
 protected:
  void SetUp() override {
    AppOnX::SetUp();
    if (HasFatalFailure()) return;
    exe_ = test::program_path();
  }

  Json saved_geometry() {
    const Json s = saved_settings();
    return s.is_object() && s.contains("geometry") ? s["geometry"] : Json();
  }
  bool wait_for(const std::function<bool()>& cond, std::chrono::milliseconds limit = 10s) {
    return test::wait_until(cond, limit);
  }
  // The application at 480x400+200+150, framed by openbox or not, once it has that size.
  bool open_sized(bool framed) {
    Json s = DEFAULTS();
    s["geometry"] = "480x400+200+150";
    s["frame"] = framed;
    open_app(s);
    return pump([&] { return app->root().call_int({"winfo", "height", "."}) == 400; });
  }
  // Sends an addon control line through the screen, the capture thread and the poll.
  void control_line(test::StripWindow& strip, const std::string& text, const std::function<bool()>& then) {
    test::StripStyle style;
    style.block = 3;
    strip.show(test::frame_bytes(++seq_, 0, "QuillmotChat", text), style, test::Edge::top, 30, 20, 900);
    EXPECT_TRUE(pump(then, 20s)) << text << ": " << ChatPipelineTestAccess::capture(app->pipeline())->last_error();
  }

  std::filesystem::path exe_;
  std::uint16_t seq_ = 100;
};

// ---- the built program ----

TEST_F(AppearanceWm, HandleMovesAndGripResizesTheProgramAndTheReleaseSavesIt) {
  if (!std::filesystem::exists(exe_)) GTEST_SKIP() << "the program is not built: " << exe_;
  Json s = DEFAULTS();
  s["geometry"] = "480x400+100+100";
  s["onboarded"] = true;
  write_settings(s);
  test::ProgramChild child({exe_.string()}, {"APPDATA=" + dir.path().string()});
  const auto window = test::wait_for_window(APP_TITLE, child);
  ASSERT_TRUE(window);
  ASSERT_TRUE(wait_for([&] { return mapped(*window) && rect_of(*window).x == 100; }));

  drag(113, 113, 150, 80);  // the handle, at the header's left end
  ASSERT_TRUE(wait_for([&] { return saved_geometry() == "480x400+250+180"; })) << saved_geometry();
  EXPECT_EQ(rect_of(*window).x, 250);
  EXPECT_EQ(rect_of(*window).y, 180);

  drag(250 + 467, 180 + 385, 100, 50);  // the grip, in the bottom-right corner
  ASSERT_TRUE(wait_for([&] { return saved_geometry() == "580x450+250+180"; })) << saved_geometry();
  EXPECT_EQ(rect_of(*window).w, 580);
  EXPECT_EQ(rect_of(*window).h, 450);

  ASSERT_TRUE(test::send_close(*window));
  const auto status = child.wait(20s);
  ASSERT_TRUE(status && WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
}

TEST_F(AppearanceWm, LockedProgramNeitherMovesNorResizes) {
  if (!std::filesystem::exists(exe_)) GTEST_SKIP() << "the program is not built: " << exe_;
  Json s = DEFAULTS();
  s["geometry"] = "480x400+100+100";
  s["onboarded"] = true;
  s["locked"] = true;
  s.erase("beep");  // comes back when the release writes the file
  write_settings(s);
  test::ProgramChild child({exe_.string()}, {"APPDATA=" + dir.path().string()});
  const auto window = test::wait_for_window(APP_TITLE, child);
  ASSERT_TRUE(window);
  ASSERT_TRUE(wait_for([&] { return mapped(*window) && rect_of(*window).x == 100; }));
  drag(113, 113, 150, 80);
  ASSERT_TRUE(wait_for([&] { return saved_settings().contains("beep"); })) << "the release writes the file";
  drag(100 + 467, 100 + 385, 100, 50);
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(saved_geometry(), "480x400+100+100");
  const Rect r = rect_of(*window);
  EXPECT_EQ(r.x, 100);
  EXPECT_EQ(r.y, 100);
  EXPECT_EQ(r.w, 480);
  EXPECT_EQ(r.h, 400);
}

// Once the close box of the window manager's frame ended the program without saving its place.
TEST_F(AppearanceWm, FramedCloseBoxSavesTheGeometry) {
  if (!std::filesystem::exists(exe_)) GTEST_SKIP() << "the program is not built: " << exe_;
  Json s = DEFAULTS();
  s["frame"] = true;
  s["onboarded"] = true;
  s["geometry"] = nullptr;  // the default place
  write_settings(s);
  test::ProgramChild child({exe_.string()}, {"APPDATA=" + dir.path().string()});
  const auto window = test::wait_for_window(APP_TITLE, child);
  ASSERT_TRUE(window);
  ASSERT_TRUE(wait_for([&] { return mapped(*window); }));
  std::this_thread::sleep_for(300ms);
  ASSERT_TRUE(test::send_close(*window));  // what openbox sends when its close box is clicked
  const auto status = child.wait(20s);
  ASSERT_TRUE(status && WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  const Json geo = saved_geometry();
  ASSERT_TRUE(geo.is_string()) << geo.dump();
  const auto g = parse_tk_geometry(geo.get<std::string>());
  ASSERT_TRUE(g && g->width && g->has_position) << geo.dump();
  EXPECT_EQ(*g->width, 480);
  EXPECT_EQ(*g->height, 400);
}

// ---- the running application with the X11 platform ----

// Once the strip stayed 180 pixels high: Tk raised it to the minimum size.
TEST_F(AppearanceWm, CollapseGivesTheHeaderStripAndExpandTheOldGeometry) {
  for (bool framed : {false, true}) {
    SCOPED_TRACE(framed ? "framed" : "borderless");
    ASSERT_TRUE(open_sized(framed));
    Tk& tk = app->root();
    const auto& w = widgets_of(app->window());
    const long long head = tk.call_int({"winfo", "reqheight", w.head});
    const long long bx = tk.call_int({"winfo", "rootx", w.btn_collapse}) + tk.call_int({"winfo", "width", w.btn_collapse}) / 2;
    const long long by = tk.call_int({"winfo", "rooty", w.btn_collapse}) + tk.call_int({"winfo", "height", w.btn_collapse}) / 2;
    const std::string before = tk.call({"wm", "geometry", "."});

    xdotool({"mousemove", std::to_string(bx), std::to_string(by), "click", "1"});
    ASSERT_TRUE(pump([&] { return app->window().collapsed(); }));
    ASSERT_TRUE(pump([&] { return rect_of(wrapper()).h == head + 2; })) << rect_of(wrapper()).h << " vs " << head + 2;
    EXPECT_EQ(rect_of(wrapper()).w, 480);
    EXPECT_EQ(saved_geometry(), before);

    xdotool({"mousemove", std::to_string(bx), std::to_string(by), "click", "1"});
    ASSERT_TRUE(pump([&] { return !app->window().collapsed() && rect_of(wrapper()).h == 400; }));
    // Tk learns the framed window's new size from the window manager's answer, a moment later.
    EXPECT_TRUE(pump([&] { return tk.call({"wm", "geometry", "."}) == before; }))
        << tk.call({"wm", "geometry", "."}) << " vs " << before;
    app.reset();
  }
}

// Once a framed window jumped by its frame at the first motion: Tk's window position on X11 is
// that of the window inside the frame, the geometry's that of the frame.
TEST_F(AppearanceWm, HandleMovesTheWindowByThePointerFramedOrNot) {
  for (bool framed : {false, true}) {
    SCOPED_TRACE(framed ? "framed" : "borderless");
    ASSERT_TRUE(open_sized(framed));
    Tk& tk = app->root();
    const auto& w = widgets_of(app->window());
    const auto before = parse_tk_geometry(tk.call({"wm", "geometry", "."}));
    ASSERT_TRUE(before);
    const Rect inner = rect_of(wrapper());
    const int hx = static_cast<int>(tk.call_int({"winfo", "rootx", w.handle}) + 4);
    const int hy = static_cast<int>(tk.call_int({"winfo", "rooty", w.handle}) + 6);
    drag(hx, hy, 60, 40);
    const std::string want = "480x400+" + std::to_string(before->x + 60) + "+" + std::to_string(before->y + 40);
    EXPECT_TRUE(pump([&] { return saved_geometry() == want; })) << saved_geometry() << " vs " << want;
    EXPECT_TRUE(pump([&] { return rect_of(wrapper()).x == inner.x + 60 && rect_of(wrapper()).y == inner.y + 40; }))
        << rect_of(wrapper()).x << "," << rect_of(wrapper()).y;
    app.reset();
  }
}

// Once the status bar and its grip were squeezed out of a window shrunk below about 210 pixels:
// the drag stopped, its release never came and nothing was saved.
TEST_F(AppearanceWm, GripDraggedToTheMinimumSizeAndBackStaysUnderThePointer) {
  for (bool entry : {false, true}) {  // the reply entry makes the reply area taller
    SCOPED_TRACE(entry ? "with the reply entry" : "without the reply entry");
    Json s = DEFAULTS();
    s["geometry"] = "480x400+200+150";
    s["show_entry"] = entry;
    open_app(s);
    ASSERT_TRUE(pump([&] { return rect_of(wrapper()).h == 400; }));
    Tk& tk = app->root();
    const auto& widgets = widgets_of(app->window());
    for (const auto& [w, h] : {std::pair{300, 180}, std::pair{420, 330}}) {
      SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
      int px = static_cast<int>(tk.call_int({"winfo", "rootx", widgets.grip}) + tk.call_int({"winfo", "width", widgets.grip}) / 2);
      int py = static_cast<int>(tk.call_int({"winfo", "rooty", widgets.grip}) + tk.call_int({"winfo", "height", widgets.grip}) / 2);
      const int dx = w - static_cast<int>(tk.call_int({"winfo", "width", "."}));
      const int dy = h - static_cast<int>(tk.call_int({"winfo", "height", "."}));
      drag(px, py, dx, dy, false);
      px += dx;
      py += dy;
      EXPECT_TRUE(pump([&] { return rect_of(wrapper()).w == w && rect_of(wrapper()).h == h; }))
          << rect_of(wrapper()).w << "x" << rect_of(wrapper()).h;
      EXPECT_TRUE(pump([&] { return tk.call({"winfo", "containing", px, py}) == widgets.grip; }))
          << tk.call({"winfo", "containing", px, py});
      EXPECT_EQ(tk.call({"winfo", "ismapped", widgets_of(app->view()).status}), "1") << "the status line keeps its room";
      release();
      const std::string want = std::to_string(w) + "x" + std::to_string(h) + "+200+150";
      EXPECT_TRUE(pump([&] { return saved_geometry() == want; })) << saved_geometry() << " vs " << want;
      if (HasFailure()) return;
    }
    EXPECT_EQ(log_entries(), 0) << error_log();
    app.reset();
  }
}

// Once a hidden overlay stayed in sight: without a compositor X11 ignores the opacity.
TEST_F(AppearanceWm, HideAndShowLinesFromTheStripWithoutACompositor) {
  open_game();
  auto fake_clock = std::make_shared<FakeClock>();
  Json s = DEFAULTS();
  s["geometry"] = "480x400+300+300";
  open_app(s, fake_clock);
  auto strip = test::StripWindow::open();
  ASSERT_TRUE(strip);
  ASSERT_TRUE(ChatPipelineTestAccess::capture(app->pipeline()));
  const int cx = 300 + 240, cy = 300 + 200;
  EXPECT_FALSE(click_reaches_game(cx, cy)) << "the window takes the click while shown";

  control_line(*strip, "overlay:hide", [&] { return AppearanceTestAccess::overlay_hidden(app->appearance()); });
  EXPECT_TRUE(pump([&] { return !mapped(wrapper()); })) << "withdrawn";
  EXPECT_TRUE(click_reaches_game(cx, cy)) << "a click at its place reaches the window below";

  control_line(*strip, "overlay:show", [&] { return !AppearanceTestAccess::overlay_hidden(app->appearance()); });
  EXPECT_TRUE(pump([&] { return mapped(wrapper()); }));
  EXPECT_TRUE(pump([&] { return !click_reaches_game(cx, cy); })) << "mapped and raised above the game";
  const Rect r = rect_of(wrapper());
  EXPECT_EQ(r.x, 300);
  EXPECT_EQ(r.y, 300);

  // Without a show line the hide runs out by itself after 20 s.
  control_line(*strip, "overlay:hide", [&] { return AppearanceTestAccess::overlay_hidden(app->appearance()); });
  fake_clock->advance(19.5);
  for (int i = 0; i < 10; ++i) {
    app->root().update();
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(AppearanceTestAccess::overlay_hidden(app->appearance()));
  fake_clock->advance(0.6);
  EXPECT_TRUE(pump([&] { return !AppearanceTestAccess::overlay_hidden(app->appearance()) && mapped(wrapper()); }));
  strip->hide();
  EXPECT_EQ(log_entries(), 0) << error_log();
}

// Once the settings window went with the main window for the whole hide: Tk withdraws a
// transient window with its master.
TEST_F(AppearanceWm, HideWithoutACompositorLeavesTheOpenDialogsWhereTheyAre) {
  // No game window here: one without frame would lie over every managed window, the dialogs too.
  Json s = DEFAULTS();
  s["geometry"] = "480x400+300+300";
  open_app(s);
  Tk& tk = app->root();
  app->dialogs().open_settings();
  const auto open_settings = app->dialogs().dialogs().of_kind<SettingsDialog>();
  ASSERT_EQ(open_settings.size(), 1u);
  const std::string settings = open_settings[0].lock()->window();
  ASSERT_TRUE(pump([&] { return tk.call_int({"winfo", "viewable", settings}) == 1; }));
  const Window dialog = *x11::wrapper_window(tk, settings);
  // The window manager maps it first at a place of its own, then moves its frame where Tk asks.
  ASSERT_TRUE(pump([&] {
    const auto asked = parse_tk_geometry(tk.call({"wm", "geometry", settings}));
    const Rect frame = rect_of(x11::top_of(x_->probe(), dialog));
    return asked && mapped(dialog) && frame.x == asked->x && frame.y == asked->y;
  })) << "the settings window never stood where it was placed";
  const Rect before = rect_of(dialog);

  meta("overlay:hide");
  ASSERT_TRUE(app->appearance().overlay_withdrawn());
  EXPECT_TRUE(pump([&] { return !mapped(wrapper()); })) << "the main window hides";
  pump([] { return false; }, 500ms);
  EXPECT_TRUE(mapped(dialog)) << "the settings window went with the main window";
  EXPECT_EQ(rect_of(dialog).x, before.x);
  EXPECT_EQ(rect_of(dialog).y, before.y);
  for (const std::string& back : AppearanceTestAccess::backs(app->appearance()).paths())
    EXPECT_EQ(tk.call_int({"winfo", "viewable", back}), 0) << back;
  // A dialog opened meanwhile shows as well.
  app->dialogs().open_tab_editor(std::nullopt);
  const auto editors = app->dialogs().dialogs().of_kind<TabDialog>();
  ASSERT_EQ(editors.size(), 1u);
  const std::string editor = editors[0].lock()->window();
  EXPECT_TRUE(pump([&] { return tk.call_int({"winfo", "viewable", editor}) == 1; })) << "the tab editor waits";

  meta("overlay:show");
  EXPECT_TRUE(pump([&] { return mapped(wrapper()); })) << "the main window shows again";
  EXPECT_TRUE(mapped(dialog));
  EXPECT_EQ(rect_of(dialog).x, before.x);
  EXPECT_EQ(rect_of(dialog).y, before.y);
  EXPECT_EQ(tk.call({"wm", "transient", settings}), ".");
  EXPECT_EQ(tk.call({"wm", "transient", editor}), ".");
  EXPECT_TRUE(pump([&] {
    return test::stack_index(x_->probe(), dialog) > test::stack_index(x_->probe(), wrapper());
  })) << "the settings window over the main window";
  EXPECT_EQ(log_entries(), 0) << error_log();
}

TEST_F(AppearanceWm, HiddenWindowShowsWhatIsBelowItUnderACompositor) {
  ASSERT_TRUE(x_->start_compositor());
  open_game();
  Json s = DEFAULTS();
  s["geometry"] = "480x400+300+300";
  s["look"]["feed"]["op"] = 100;  // opaque: the screen shows the chat view's own colour
  open_app(s);
  auto strip = test::StripWindow::open();
  ASSERT_TRUE(strip);
  const int cx = 300 + 200, cy = 300 + 200;  // inside the chat view, left of its arrow column
  const std::string shown = app->root().call({widgets_of(app->view()).text, "cget", "-bg"});
  ASSERT_TRUE(pump([&] { return pixel(cx, cy) == shown; })) << pixel(cx, cy) << " vs " << shown;

  control_line(*strip, "overlay:hide", [&] { return AppearanceTestAccess::overlay_hidden(app->appearance()); });
  EXPECT_TRUE(mapped(wrapper())) << "clear, not withdrawn";
  EXPECT_TRUE(pump([&] { return pixel(cx, cy) == "#ff0000"; })) << pixel(cx, cy);
  EXPECT_TRUE(click_reaches_game(cx, cy));

  control_line(*strip, "overlay:show", [&] { return !AppearanceTestAccess::overlay_hidden(app->appearance()); });
  EXPECT_TRUE(pump([&] { return pixel(cx, cy) == shown; })) << pixel(cx, cy);
  EXPECT_FALSE(click_reaches_game(cx, cy));
  strip->hide();
  EXPECT_EQ(log_entries(), 0) << error_log();
}

}  // namespace
}  // namespace qm
