#pragma once
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/time/time.h"
#include "toolkit/core/listener.h"

namespace Trevalin {

// An ordered set of approvers, each answering true to allow and false to refuse.
// Combine sets with + or +=; an empty set has no approver.
template <class... Args>
class Tryer {
 public:
  using Approver = std::function<bool(Args...)>;

  Tryer() = default;
  Tryer(std::nullptr_t) {}

  template <class F>
    requires(!std::is_same_v<std::decay_t<F>, Tryer>) && std::is_invocable_r_v<bool, std::decay_t<F>&, Args...>
  Tryer(F&& approver) {
    Approver fn(std::forward<F>(approver));
    if (fn) approvers_ = std::make_shared<const std::vector<Approver>>(1, std::move(fn));
  }

  template <class Receiver, class Method>
    requires std::is_member_function_pointer_v<Method> && std::is_invocable_r_v<bool, Method, Receiver*, Args...>
  Tryer(Receiver* receiver, Method method)
      : Tryer(receiver == nullptr || method == nullptr
                  ? Approver()
                  : Approver([receiver, method](Args... args) {
                      return std::invoke(method, receiver, std::forward<Args>(args)...);
                    })) {}

  bool Empty() const { return !approvers_ || approvers_->empty(); }
  std::size_t Count() const { return approvers_ ? approvers_->size() : 0; }

  Tryer& operator+=(const Tryer& other) {
    if (other.Empty()) return *this;
    if (Empty()) {
      approvers_ = other.approvers_;
      return *this;
    }
    auto joined = std::make_shared<std::vector<Approver>>(*approvers_);
    joined->insert(joined->end(), other.approvers_->begin(), other.approvers_->end());
    approvers_ = std::move(joined);
    return *this;
  }
  friend Tryer operator+(Tryer a, const Tryer& b) { return a += b; }

  // Asks in order; the first refusal ends the asking. An empty set allows.
  bool AllAllow(Args... args) const {
    if (Empty()) return true;
    const auto snapshot = approvers_;
    for (const auto& approver : *snapshot)
      if (!approver(args...)) return false;
    return true;
  }

  // Calls every approver in order; the last answer decides. An empty set refuses.
  bool LastAllows(Args... args) const {
    if (Empty()) return false;
    const auto snapshot = approvers_;
    bool answer = false;
    for (const auto& approver : *snapshot) answer = approver(args...);
    return answer;
  }

 private:
  std::shared_ptr<const std::vector<Approver>> approvers_;
};

void WarnActivityWithoutTryer();

}  // namespace Trevalin

using TryerDelegate = Trevalin::Tryer<>;

namespace Trevalin::detail {

// What both activity forms share: state, time stamps, approvers, listeners, and stopping.
// `TryerT` is the approver set; its arguments are those the form hands to its approvers.
template <class TryerT>
class ActivityCore {
 public:
  using Callback = Trevalin::Listener<>;

  bool IsActive() const { return isActive; }
  float LastStartTime() const { return lastStartTime; }
  float LastEndTime() const { return lastEndTime; }

  void AddStartListener(Callback listener) { StartCallbacks.Add(std::move(listener)); }
  void RemoveStartListener(const Callback& listener) { StartCallbacks.Remove(listener); }
  void AddStopListener(Callback listener) { StopCallbacks.Add(std::move(listener)); }
  void RemoveStopListener(const Callback& listener) { StopCallbacks.Remove(listener); }

  // Replace the whole approver set; an empty tryer removes every approver.
  void SetStartTryer(TryerT tryer) { StartTryers = std::move(tryer); }
  void SetStopTryer(TryerT tryer) { StopTryers = std::move(tryer); }

  void ForceStop() {
    if (!isActive) return;
    Stop();
  }

 protected:
  // The start steps once a form has decided to start.
  void MarkStarted() {
    isActive = true;
    if (StartCallbacks.Empty()) return;
    StartCallbacks.Invoke();
    lastStartTime = engine::Time::time();
  }

  // TryStop with the stop approvers asked with `args`.
  template <class... Args>
  bool TryStopWith(const Args&... args) {
    if (!isActive || StopTryers.Empty()) return false;
    if (!StopTryers.AllAllow(args...)) return false;
    Stop();
    return true;
  }

  // The start approvers, after the no-approver warning; false when the start is refused.
  template <class... Args>
  bool StartApproved(const Args&... args) const {
    if (StartTryers.Empty()) {
      Trevalin::WarnActivityWithoutTryer();
      return false;
    }
    return StartTryers.AllAllow(args...);
  }

  float lastStartTime = 0;
  float lastEndTime = 0;
  TryerT StartTryers;
  TryerT StopTryers;
  Trevalin::ListenerList<> StartCallbacks;
  Trevalin::ListenerList<> StopCallbacks;
  bool isActive = false;

 private:
  void Stop() {
    isActive = false;
    if (StopCallbacks.Empty()) return;
    StopCallbacks.Invoke();
    lastEndTime = engine::Time::time();
  }
};

}  // namespace Trevalin::detail

// Something that runs or not, whose start and stop can be vetoed by approvers.
// Activity<> is the plain form; Activity<T> keeps the parameter of its last start.
template <class... T>
class Activity;

template <>
class Activity<> : public Trevalin::detail::ActivityCore<TryerDelegate> {
 public:
  // With bypassState a running activity is started again.
  void ForceStart(bool bypassState = false) {
    if (isActive && !bypassState) return;
    MarkStarted();
  }

  bool TryStart(bool bypassState = false) {
    if (isActive && !bypassState) return false;
    if (!StartApproved()) return false;
    MarkStarted();
    return true;
  }

  bool TryStop() { return TryStopWith(); }
};

template <class T>
class Activity<T> : public Trevalin::detail::ActivityCore<Trevalin::Tryer<T>> {
  using Core = Trevalin::detail::ActivityCore<Trevalin::Tryer<T>>;

 public:
  using ActivityTryerDelegate = Trevalin::Tryer<T>;

  const T& Parameter() const { return parameter; }

  void ForceStart(T newParameter) {
    if (this->isActive) return;
    Start(std::move(newParameter));
  }

  bool TryStart(T newParameter) {
    if (this->isActive) return false;
    if (!this->StartApproved(newParameter)) return false;
    Start(std::move(newParameter));
    return true;
  }

  // The stop approvers are asked with the parameter of the last start.
  bool TryStop() { return this->TryStopWith(parameter); }

 private:
  void Start(T newParameter) {
    parameter = std::move(newParameter);
    Core::MarkStarted();
  }

  T parameter{};
};

// A one-shot action that one tryer allows or refuses; its listeners are told each time it
// went through. When the tryer combines several approvers, all are called and the last decides.
template <class... Args>
class Attempt {
  static_assert(sizeof...(Args) <= 2, "Attempt takes at most two arguments");

 public:
  using Callback = Trevalin::Listener<Args...>;
  using GenericTryerDelegate = Trevalin::Tryer<Args...>;

  float LastExecutionTime() const { return lastExecutionTime; }

  void SetTryer(GenericTryerDelegate newTryer) { tryer = std::move(newTryer); }
  void AddListener(Callback listener) { listeners.Add(std::move(listener)); }
  void RemoveListener(const Callback& listener) { listeners.Remove(listener); }

  bool Try(Args... args) {
    if (tryer.Empty()) return false;
    if (!tryer.LastAllows(args...)) return false;
    if (!listeners.Empty()) {
      listeners.Invoke(args...);
      lastExecutionTime = engine::Time::time();
    }
    return true;
  }

 private:
  GenericTryerDelegate tryer;
  Trevalin::ListenerList<Args...> listeners;
  float lastExecutionTime = 0;
};
