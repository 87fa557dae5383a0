// Demo mode puts its script on the capture queue, so that everything after it runs as it does for
// chat from the screen.
#include "app/chat_pipeline.h"

namespace qm {

const std::vector<DemoLine> DEMO_FEED = {
    {0, "QuillmotChat", "ready:Bram"},
    {0, "QuillmotChat", "channels:1=Общий;2=Торговля;4=Поиск спутников"},
    {9, "Thrallson", "[2|Торговля: Стальгорн] WTS [Linen Cloth] x20, 1g"},
    {9, "데피아즈단추노꾼", "[1|Общий: Лок Модан] 이거 특성은 어디서 초기화 하나요?"},
    {14, "Ingvar", "lfm deadmines need healer, pst"},
    {1, "Нек", "Всем привет!"},
    {7, "Dwalin", "ty! inv pls"},
    {20, "", "Dwalin приглашает вас в группу."},
    {3, "さくら", "すみません、オーグリマーはどこですか？"},
    {3, "Kristin", "Hallo! Kannst du mir bei der Quest helfen?"},
};

void ChatPipeline::_start_demo() {
  auto lines = std::make_shared<const std::vector<DemoLine>>(DEMO_FEED);
  after_(300, [this, lines] { _demo_feed(lines, 0); }, "demo feed");
}

void ChatPipeline::_demo_feed(std::shared_ptr<const std::vector<DemoLine>> lines, std::size_t i) {
  if (i >= lines->size()) return;
  const DemoLine& line = (*lines)[i];
  ChatFrame frame;
  frame.code = static_cast<std::uint8_t>(line.code);
  frame.sender = std::string(line.sender);
  frame.text = std::string(line.text);
  incoming_->put(std::move(frame));
  after_(500, [this, lines, i] { _demo_feed(lines, i + 1); }, "demo feed");
}

}  // namespace qm
