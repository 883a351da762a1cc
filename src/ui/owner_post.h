#pragma once

#include <functional>
#include <memory>

#include "ui/ui_post.h"

namespace quillmar {

// Hands work from any thread to one owner (a flow) on the UI loop. A worker keeps this handle,
// never the owner itself: the action meets its owner only on the UI thread, and only while the
// owner lives. Posts after the window is gone are dropped as UiPost drops them.
template <typename Owner>
class OwnerPost {
  public:
    void operator()(std::function<void(Owner&)> action) const {
        _post([slot = _slot, action = std::move(action)] {
            if (*slot)
                action(**slot);
        });
    }

  private:
    template <typename>
    friend class Reachable;
    OwnerPost(UiPost post, std::shared_ptr<Owner*> slot) : _post(std::move(post)), _slot(std::move(slot)) {}

    UiPost _post;
    std::shared_ptr<Owner*> _slot;  // read and cleared on the UI thread only
};

// The owner's side: a member that hands out OwnerPost handles and, when the owner goes, makes
// every handle's later actions do nothing.
template <typename Owner>
class Reachable {
  public:
    Reachable(UiPost post, Owner& owner) : _post(std::move(post)), _slot(std::make_shared<Owner*>(&owner)) {}
    ~Reachable() { *_slot = nullptr; }
    Reachable(const Reachable&) = delete;
    Reachable& operator=(const Reachable&) = delete;

    OwnerPost<Owner> handle() const { return {_post, _slot}; }

  private:
    UiPost _post;
    std::shared_ptr<Owner*> _slot;
};

}  // namespace quillmar
