// Reference-counted shared pointer: several holders share one object, which
// is deleted when the last holder lets go. The counts live in a separate
// count block (PtrRefs) allocated when the first holder takes a raw pointer;
// the typed block (PtrRefsImpl) knows how to delete the object.
#pragma once
#include <cstdint>
#include <utility>

namespace orvik {

// The count part of a count block. Every holder here is both a holder of the
// block (total) and of the object (strong), so the two counts move together.
struct PtrRefsData {
  int32_t total = 1;
  int32_t strong = 1;
};

class PtrRefs : public PtrRefsData {
 public:
  PtrRefs() = default;
  PtrRefs(const PtrRefs&) = delete;
  PtrRefs& operator=(const PtrRefs&) = delete;

  // Deletes the object.
  virtual void dispose() = 0;
  // Deletes this count block.
  virtual void destroy() { delete this; }
  virtual ~PtrRefs() = default;

  // A new holder of both the block and the object.
  void add_ref() {
    ++strong;
    ++total;
  }
  // Strong count - 1; disposes of the object when it falls below 1, then
  // releases the block. Returns the strong count left.
  int release_strong() {
    const int left = --strong;
    if (left < 1) dispose();
    release();
    return left;
  }
  // Total count - 1; the block deletes itself when it falls below 1.
  // Returns the total count left.
  int release() {
    const int left = --total;
    if (left < 1) destroy();
    return left;
  }
};

// Deletes an object of a complete type with its destructor.
template <class T>
struct CheckedDeleter {
  void operator()(T* object) const {
    static_assert(sizeof(T) > 0, "CheckedDeleter needs a complete type");
    delete object;
  }
};

template <class P, class D>
class PtrRefsImpl;

template <class T, class D>
class PtrRefsImpl<T*, D> : public PtrRefs {
 public:
  PtrRefsImpl(T* object, D deleter) : object_(object), deleter_(std::move(deleter)) {}
  void dispose() override {
    T* object = object_;
    object_ = nullptr;
    if (object) deleter_(object);
  }
  T* object() const { return object_; }

 private:
  T* object_;
  D deleter_;
};

template <class T>
class Ptr {
 public:
  Ptr() noexcept = default;
  Ptr(std::nullptr_t) noexcept {}
  // Takes ownership of a raw pointer; null stays null without a block. When
  // the count block cannot be allocated the object is deleted and the
  // allocation failure propagates.
  explicit Ptr(T* object) : Ptr(object, CheckedDeleter<T>()) {}
  template <class D>
  Ptr(T* object, D deleter) {
    if (!object) return;
    try {
      refs_ = new PtrRefsImpl<T*, D>(object, deleter);
    } catch (...) {
      deleter(object);
      throw;
    }
    object_ = object;
  }
  Ptr(const Ptr& other) noexcept : object_(other.object_), refs_(other.refs_) {
    if (refs_) refs_->add_ref();
  }
  Ptr(Ptr&& other) noexcept : object_(other.object_), refs_(other.refs_) {
    other.object_ = nullptr;
    other.refs_ = nullptr;
  }
  ~Ptr() { reset(); }

  // Takes the other's object before it lets the old one go, so assigning a
  // pointer to itself, to another holder of the same object, or to a pointer
  // that the old object owns is safe.
  Ptr& operator=(const Ptr& other) noexcept {
    if (object_ == other.object_ && refs_ == other.refs_) return *this;
    T* object = other.object_;
    PtrRefs* refs = other.refs_;
    if (refs) refs->add_ref();
    reset();
    object_ = object;
    refs_ = refs;
    return *this;
  }
  Ptr& operator=(Ptr&& other) noexcept {
    if (this == &other) return *this;
    T* object = other.object_;
    PtrRefs* refs = other.refs_;
    other.object_ = nullptr;
    other.refs_ = nullptr;
    reset();
    object_ = object;
    refs_ = refs;
    return *this;
  }

  // Lets the object go; returns the strong count left (0 for an empty
  // pointer). The members are cleared before the object is released, so a
  // destructor that looks at this pointer sees it empty.
  int reset() noexcept {
    PtrRefs* refs = refs_;
    object_ = nullptr;
    refs_ = nullptr;
    return refs ? refs->release_strong() : 0;
  }

  // Calls the function with the object when there is one.
  template <class F>
  Ptr& apply(F&& function) {
    if (object_) std::forward<F>(function)(*object_);
    return *this;
  }

  T* get() const noexcept { return object_; }
  T* operator->() const noexcept { return object_; }
  T& operator*() const noexcept { return *object_; }
  explicit operator bool() const noexcept { return object_ != nullptr; }
  // Holders of the object (0 for an empty pointer).
  int use_count() const noexcept { return refs_ ? refs_->strong : 0; }
  const PtrRefs* refs() const noexcept { return refs_; }

  friend bool operator==(const Ptr& a, const Ptr& b) noexcept { return a.object_ == b.object_; }

 private:
  T* object_ = nullptr;
  PtrRefs* refs_ = nullptr;
};

}  // namespace orvik
