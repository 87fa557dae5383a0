// Tk wraps a label at a fixed pixel length, so each wrapped label is given one again from the
// width of the widget that holds it.
#pragma once

namespace qm {

// The reply area's result line, on each resize of the reply area.
inline int result_wraplength(int rep_width) { return rep_width - 24; }
// The suggestion labels (direct Label children of the suggestion frame), on each resize.
inline int suggestion_wraplength(int rep_width) { return rep_width - 40; }
// The banner's text, on each resize of that label.
inline int banner_wraplength(int label_width) { return label_width - 8 > 120 ? label_width - 8 : 120; }
// The first-run panel's steps, once, from the chat view's width when the panel is made.
int onboarding_wraplength(int chat_view_width);

}  // namespace qm
