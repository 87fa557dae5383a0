// The maker's relay back-end: sends the chat text and options to /v1/translate with the user's
// access code and keeps the relay's latest status record for the banner bar.
#pragma once
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "base/json.h"
#include "translation/translator.h"

namespace qm {

class CloudTranslator : public Translator {
 public:
  static constexpr double TIMEOUT = 40.0;

  // url loses surrounding white space and trailing "/"; code loses surrounding white space and
  // is upper-cased.
  CloudTranslator(const OptText& url, const OptText& code, std::string version = "");

  // One exchange with url + path; the answer's JSON object. Raises "tr_cloud_nocode" before
  // sending when there is no code.
  Json _req(const std::string& method, const std::string& path,
            const std::optional<Json>& body = std::nullopt, double timeout = TIMEOUT);

  TranslateInResult translate_in(const std::string& text, const std::string& my,
                                 const OptContext& context = std::nullopt) override;
  std::string translate_reply(const std::string& text, const OptText& lang, const OptText& sample,
                              const std::string& my,
                              const OptContext& context = std::nullopt) override;
  std::vector<Suggestion> suggest(const std::string& text, const OptText& lang,
                                  const std::string& my, const OptContext& context = std::nullopt,
                                  const OptList& avoid = std::nullopt,
                                  const OptText& tone = std::nullopt) override;
  // Sends nothing: "tr_cloud_nocode" or "tr_ready".
  TranslatorStatus check() override;

  // The relay's latest status record (its member "notice" is a ServerNotice), or null before any
  // answer carried one. Written by the worker, read by the GUI thread: always a whole record.
  std::shared_ptr<const Json> quota() const;

  const std::string& url() const { return url_; }
  const std::string& version() const { return version_; }

 private:
  void set_quota(const Json& answer);

  const std::string url_;
  const std::string code_;  // never put into a text that leaves this object
  const std::string version_;

  mutable std::mutex quota_mutex_;
  std::shared_ptr<const Json> quota_;
};

// The status record of the relay back-end; null for every other back-end.
std::shared_ptr<const Json> relay_quota(const Translator& translator);

}  // namespace qm
