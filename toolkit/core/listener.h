#pragma once
#include <concepts>
#include <cstddef>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

namespace Trevalin {

// Who a listener is: the receiver it is bound to and the callable it runs.
// Two listeners are equal when both parts are equal.
class ListenerId {
 public:
  ListenerId() = default;

  // `callable` is a function pointer, a member function pointer, or a key.
  template <class C>
  static ListenerId Make(const void* receiver, const C& callable) {
    static_assert(std::is_trivially_copyable_v<C> && sizeof(C) <= kMaxCallable,
                  "a listener's callable must be a plain function or member function pointer");
    ListenerId id;
    id.receiver_ = receiver;
    id.kind_ = &typeid(C);
    std::memcpy(id.callable_, &callable, sizeof(C));
    return id;
  }

  // An identity made of the receiver alone, within a kind of its own.
  static ListenerId Make(const void* receiver, const std::type_info& kind) {
    ListenerId id;
    id.receiver_ = receiver;
    id.kind_ = &kind;
    return id;
  }

  friend bool operator==(const ListenerId& a, const ListenerId& b) {
    if (a.kind_ == nullptr || b.kind_ == nullptr) return a.kind_ == b.kind_;
    return a.receiver_ == b.receiver_ && *a.kind_ == *b.kind_ &&
           std::memcmp(a.callable_, b.callable_, kMaxCallable) == 0;
  }

 private:
  static constexpr std::size_t kMaxCallable = 4 * sizeof(void*);
  const void* receiver_ = nullptr;
  const std::type_info* kind_ = nullptr;
  alignas(void*) unsigned char callable_[kMaxCallable] = {};
};

// A callable taking Args... that can be found again for removal.
//
//   Listener<int>(this, &Hud::OnScore)          member function bound to an object
//   Listener<int>(&OnScore)                     free function
//   Listener<int>(this, [this](int s) { ... })  lambda; its identity is the key `this` alone,
//                                               so an object keeps one keyed lambda per key
//
// A default-constructed listener, a null function pointer and a member function bound to
// no object are empty: adding or removing one changes nothing.
template <class... Args>
class Listener {
 public:
  Listener() = default;
  Listener(std::nullptr_t) {}

  template <class R, class... P>
    requires std::is_invocable_v<R (*)(P...), Args...>
  Listener(R (*function)(P...)) {
    if (function == nullptr) return;
    call_ = [function](Args... args) { function(std::forward<Args>(args)...); };
    id_ = ListenerId::Make(nullptr, function);
  }

  template <class Receiver, class Method>
    requires std::is_member_function_pointer_v<Method> && std::is_invocable_v<Method, Receiver*, Args...>
  Listener(Receiver* receiver, Method method) {
    if (receiver == nullptr || method == nullptr) return;
    call_ = [receiver, method](Args... args) { std::invoke(method, receiver, std::forward<Args>(args)...); };
    id_ = ListenerId::Make(IdentityOf(receiver, method), method);
  }

  template <class F>
    requires(!std::is_member_function_pointer_v<std::decay_t<F>>) && std::is_invocable_v<std::decay_t<F>&, Args...>
  Listener(const void* key, F&& function) {
    call_ = std::function<void(Args...)>(std::forward<F>(function));
    if (!call_) return;
    id_ = ListenerId::Make(key, typeid(KeyedTag));
  }

  bool Empty() const { return !call_; }
  explicit operator bool() const { return !Empty(); }
  const ListenerId& Id() const { return id_; }

  void operator()(Args... args) const { call_(std::forward<Args>(args)...); }

  friend bool operator==(const Listener& a, const Listener& b) { return a.id_ == b.id_; }

 private:
  struct KeyedTag {};

  // The object the method runs on, as seen by the method's own class, so that the same
  // object reached through a base or derived pointer is the same receiver.
  template <class Receiver, class Method>
  static const void* IdentityOf(Receiver* receiver, Method) {
    using Class = typename MemberClass<Method>::type;
    if constexpr (std::is_convertible_v<Receiver*, const Class*>) {
      return static_cast<const void*>(static_cast<const Class*>(receiver));
    } else {
      return static_cast<const void*>(receiver);
    }
  }

  template <class M>
  struct MemberClass;
  template <class M, class C>
  struct MemberClass<M C::*> {
    using type = C;
  };

  std::function<void(Args...)> call_;
  ListenerId id_;
};

// An ordered list of listeners. Duplicates are kept; removal takes out the most recently
// added equal entry. A call runs over the list as it stood when the call began, so listeners
// may add, remove or clear during it; the list is copied only when that happens.
template <class... Args>
class ListenerList {
 public:
  using Entry = Listener<Args...>;

  void Add(Entry listener) {
    if (listener.Empty()) return;
    Writable().push_back(std::move(listener));
  }

  void Remove(const Entry& listener) {
    if (listener.Empty() || Empty()) return;
    for (std::size_t i = items_->size(); i-- > 0;) {
      if ((*items_)[i] == listener) {
        auto& items = Writable();  // may copy the list when a call runs over it
        items.erase(items.begin() + static_cast<std::ptrdiff_t>(i));
        return;
      }
    }
  }

  void Clear() {
    if (!items_) return;
    if (items_.use_count() > 1) {
      items_.reset();
    } else {
      items_->clear();
    }
  }

  bool Empty() const { return !items_ || items_->empty(); }
  std::size_t Count() const { return items_ ? items_->size() : 0; }

  // Calls every listener with the same arguments. A listener that throws stops the rest.
  void Invoke(Args... args) const {
    if (Empty()) return;
    const auto snapshot = items_;
    for (const auto& listener : *snapshot) listener(args...);
  }

 private:
  std::vector<Entry>& Writable() {
    if (!items_) {
      items_ = std::make_shared<std::vector<Entry>>();
    } else if (items_.use_count() > 1) {
      items_ = std::make_shared<std::vector<Entry>>(*items_);
    }
    return *items_;
  }

  std::shared_ptr<std::vector<Entry>> items_;
};

}  // namespace Trevalin
