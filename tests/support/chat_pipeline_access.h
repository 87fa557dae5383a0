// What tests reach of the chat pipeline beyond its operations: its state, to set up a case or to
// look at the outcome, and its queues, to play the capture thread or the worker.
#pragma once
#include <functional>
#include <optional>

#include "app/chat_pipeline.h"

namespace qm {

struct ChatPipelineTestAccess {
  static Settings& settings(ChatPipeline& p) { return p.s_; }
  static MsgList& msgs(ChatPipeline& p) { return p.msgs_; }
  static std::string& own_name(ChatPipeline& p) { return p.own_name_; }
  static long long& received(ChatPipeline& p) { return p.received_; }
  static bool& afk(ChatPipeline& p) { return p.afk_; }
  static std::vector<double>& pub_times(ChatPipeline& p) { return p.pub_times_; }
  static bool& cap_paused(ChatPipeline& p) { return p.cap_paused_; }
  static bool look_previewed(const ChatPipeline& p) { return p.saved_look_.has_value(); }

  static Queue<ChatFrame>& incoming(ChatPipeline& p) { return *p.incoming_; }
  static Queue<TranslationJob>& jobs(ChatPipeline& p) { return *p.shared_->jobs; }
  static Queue<TranslationResult>& results(ChatPipeline& p) { return *p.shared_->results; }
  static std::shared_ptr<PipelineShared> shared(const ChatPipeline& p) { return p.shared_; }
  static CaptureThread* capture(const ChatPipeline& p) { return p.capture_.get(); }
  // A scripted source of last_ok in place of the capture thread.
  static void set_last_ok_source(ChatPipeline& p, std::function<std::optional<double>()> source) {
    p.last_ok_source_ = std::move(source);
  }
  static void set_translator_status(ChatPipeline& p, TranslatorStatus st) {
    p.shared_->translator_status.store(std::move(st));
  }

  static bool meta(ChatPipeline& p, const std::string& text, PollChanges& changes) { return p._meta(text, changes); }
  static void save_settings(ChatPipeline& p) { p.save_settings(); }
  static void translate_later(ChatPipeline& p) { p._translate_later(); }
};

}  // namespace qm
