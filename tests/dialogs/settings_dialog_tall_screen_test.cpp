// test-labels: gui
// The settings window on a screen tall enough for all of it: it keeps the size and look it has
// always had, in the languages whose window would scroll on a 1080-pixel screen.
#include <gtest/gtest.h>

#include <cstdlib>

#include "dialogs/settings_dialog.h"
#include "support/fake_dialog_host.h"
#include "support/settings_dialog_access.h"
#include "support/tk_find.h"

namespace qm {
namespace {

// This program's X server starts with the first test, after this.
[[maybe_unused]] const bool tall_screen = ::setenv("QM_XVFB_SCREEN", "1920x1440x24", 1) == 0;

TEST(SettingsDialogTallScreen, AWindowThatFitsKeepsItsWholeColumnsWithoutABar) {
  for (const char* ui : {"en", "de"}) {
    SCOPED_TRACE(ui);
    Settings s = DEFAULTS();
    s["translator"] = "openai";
    s["show_ollama"] = true;
    s["ui_lang"] = ui;
    test::FakeDialogHost host(s, ui);
    Tk& tk = host.tk();
    ASSERT_EQ(tk.call_int({"winfo", "screenheight", "."}), 1440);
    const auto dlg = SettingsDialog::open(host).lock();
    tk.update();
    const SettingsWidgets& w = widgets_of(*dlg);
    auto winfo = [&](const char* what, const std::string& path) { return tk.call_int({"winfo", what, path}); };
    const std::string top = dlg->window();
    const std::string buttons = tk.call({"winfo", "parent", test::find_widget(tk, top, "-text", (*host.tr)("save"))});
    const long long natural = winfo("reqheight", w.columns) + winfo("reqheight", buttons) + 2 * 16;
    EXPECT_GT(natural, 1080 - kDialogScreenMargin) << "a window that scrolls on a smaller screen";
    EXPECT_FALSE(dlg->area_scrolls());
    EXPECT_EQ(tk.call({"winfo", "manager", w.area_bar}), "");
    EXPECT_EQ(winfo("height", top), natural);
    EXPECT_EQ(winfo("height", w.area), winfo("reqheight", w.columns));
    EXPECT_EQ(winfo("width", w.area), winfo("reqwidth", w.columns));
    EXPECT_EQ(winfo("rooty", w.columns), winfo("rooty", top));
    EXPECT_EQ(tk.call({w.area, "yview"}), "0.0 1.0");
    EXPECT_TRUE(host.errors.empty());
    dlg->close();
  }
}

}  // namespace
}  // namespace qm
