// The maker's relay. Prompts and model live on the server, so this only forwards each operation's
// arguments with the user's access code, and keeps what the relay says about the account.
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

  // Forgiving of how an address or code is pasted: blanks and trailing "/" go, and the code is
  // upper-cased.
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

  // The last status record the relay sent (the banner bar reads its "notice"), null until one
  // comes. The worker swaps in a new, unchanging record; a reader keeps the one it took.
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

// quota() of the relay, so that the banner bar need not know back-end types; null for the others.
std::shared_ptr<const Json> relay_quota(const Translator& translator);

}  // namespace qm
