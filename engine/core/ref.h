// Reference counting for engine objects (nodes, actions, textures).
// An object starts with one reference, held by its creator; `autorelease()` hands that reference
// to the pool, which drops it once a frame after drawing. Whoever keeps an object retains it:
// the node tree retains children, the action manager its actions. Layers keep plain, non-owning
// pointers to nodes the tree already owns.
#pragma once

#include <cstdint>
#include <vector>

namespace eng {

class Ref {
  public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;

    void retain() { ++refCount_; }
    void release();
    Ref* autorelease();
    std::uint32_t refCount() const { return refCount_; }

  protected:
    Ref() = default;
    virtual ~Ref() = default;

  private:
    std::uint32_t refCount_ = 1;
};

// Releases what was autoreleased since the last drain. The director drains it after each frame.
class AutoreleasePool {
  public:
    static AutoreleasePool& instance();
    void add(Ref* object) { pending_.push_back(object); }
    void drain();
    std::size_t size() const { return pending_.size(); }

  private:
    std::vector<Ref*> pending_;
};

// Owning smart handle for a Ref: retains on copy, releases on destruction.
template <class T>
class RefPtr {
  public:
    RefPtr() = default;
    RefPtr(T* p) : p_(p) {
        if (p_) p_->retain();
    }  // NOLINT: implicit by design
    RefPtr(const RefPtr& o) : RefPtr(o.p_) {}
    RefPtr(RefPtr&& o) noexcept : p_(o.p_) { o.p_ = nullptr; }
    ~RefPtr() {
        if (p_) p_->release();
    }
    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(p_, o.p_);
        return *this;
    }
    // Takes over the creator's reference instead of adding one.
    static RefPtr adopt(T* p) {
        RefPtr r;
        r.p_ = p;
        return r;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    T& operator*() const { return *p_; }
    explicit operator bool() const { return p_ != nullptr; }

  private:
    T* p_ = nullptr;
};

}  // namespace eng
