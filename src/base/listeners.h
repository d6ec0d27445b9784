// A list of listeners, each held by a subscription that takes it off the list when it goes.
//
// Whoever wants to hear of something subscribes and keeps the Subscription it gets for as long as it
// wants to hear; the listener goes with it. Either side may go first: the list lives in a block that
// only the Listeners own and the subscriptions watch (a weak reference), so a subscription that
// outlives its list lets go of nothing, and a list that outlives a subscription has already lost
// that listener. A listener may subscribe others or end subscriptions (its own too) while it is being
// told: those it ends hear nothing more, those it adds hear from the next Notify on.
//
// Listeners are told in the order they subscribed. Everything happens on one thread (the window's).
//
//   Subscription   move-only; Reset or its destructor takes the listener off its list; Active
//   Listeners      Subscribe a listener; Notify every listener with the arguments; Empty
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <utility>

namespace base {

namespace detail {
// What a subscription knows of its list: how to leave it.
class ListenerList {
 public:
  virtual ~ListenerList() = default;
  virtual void Remove(std::uint64_t id) = 0;
};
}  // namespace detail

class [[nodiscard]] Subscription {
 public:
  Subscription() = default;
  Subscription(Subscription&& other) noexcept
      : list_(std::move(other.list_)), id_(std::exchange(other.id_, 0)) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      Reset();
      list_ = std::move(other.list_);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;
  ~Subscription() { Reset(); }

  // Takes the listener off its list, if the list is still there; afterwards the subscription is empty.
  void Reset() {
    if (const auto list = list_.lock()) list->Remove(id_);
    list_.reset();
    id_ = 0;
  }
  // Whether the listener is still on a list that is still there.
  bool Active() const { return id_ != 0 && !list_.expired(); }

 private:
  template <class... Args>
  friend class Listeners;
  Subscription(std::weak_ptr<detail::ListenerList> list, std::uint64_t id)
      : list_(std::move(list)), id_(id) {}

  std::weak_ptr<detail::ListenerList> list_;
  std::uint64_t id_ = 0;
};

template <class... Args>
class Listeners {
 public:
  using Listener = std::function<void(Args...)>;

  Listeners() = default;
  // The listeners belong to this object: a copy or a move would make two lists of one subscription.
  Listeners(const Listeners&) = delete;
  Listeners& operator=(const Listeners&) = delete;

  Subscription Subscribe(Listener listener) {
    if (!list_) list_ = std::make_shared<List>();
    const std::uint64_t id = ++list_->lastId;
    list_->entries.push_back({id, std::move(listener)});
    return Subscription(list_, id);
  }

  void Notify(Args... args) const {
    if (!list_ || list_->entries.empty()) return;
    // The list stays while its listeners are told, whatever they end; a std::list keeps each entry
    // where it is while others are added, so the listener being run is never moved.
    const std::shared_ptr<List> list = list_;
    ++list->notifying;
    const std::uint64_t last = list->lastId;  // those added while telling hear from the next time
    for (auto& entry : list->entries)
      if (entry.id <= last && !entry.ended) entry.listener(args...);
    if (--list->notifying == 0) list->Sweep();
  }

  bool Empty() const {
    if (!list_) return true;
    for (const auto& entry : list_->entries)
      if (!entry.ended) return false;
    return true;
  }

 private:
  struct Entry {
    std::uint64_t id;
    Listener listener;
    // Its subscription ended while the list was being told: it hears nothing more, and is erased (its
    // function destroyed) only once the telling is over, since it may be the listener that is running.
    bool ended = false;
  };
  class List : public detail::ListenerList {
   public:
    void Remove(std::uint64_t id) override {
      for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (it->id != id) continue;
        if (notifying > 0) {
          it->ended = true;
        } else {
          entries.erase(it);
        }
        return;
      }
    }
    void Sweep() {
      entries.remove_if([](const Entry& entry) { return entry.ended; });
    }

    std::list<Entry> entries;
    std::uint64_t lastId = 0;
    int notifying = 0;
  };

  std::shared_ptr<List> list_;  // made with the first subscription
};

}  // namespace base
