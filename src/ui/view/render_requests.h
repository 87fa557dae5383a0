// How a part that changed what the chat view shows gets it drawn again. Whoever answers draws
// once for all the asks of one poll or event, and does what has to follow a drawing (the
// colour-key holes see the new pixels), so that no asking part needs to know about either.
#pragma once

namespace qm {

class RenderRequests {
 public:
  virtual void request_render() = 0;

 protected:
  ~RenderRequests() = default;
};

}  // namespace qm
