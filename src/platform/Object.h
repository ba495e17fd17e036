#pragma once

#include <memory>
#include <string>

// Base of everything that lives in a scene (objects and components). Destroying one marks it dead at once,
// so every Ref to it reads as none from then on; the memory is freed at the end of the frame.
class Object {
public:
    Object() : life_(std::make_shared<Object*>(this)) {}
    virtual ~Object() { *life_ = nullptr; }
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    bool IsDestroyed() const { return *life_ == nullptr; }
    const std::shared_ptr<Object*>& Life() const { return life_; }

protected:
    void MarkDestroyed() { *life_ = nullptr; }

private:
    std::shared_ptr<Object*> life_;
};

// A checked handle: reads as none once its object is destroyed (never a dangling pointer).
template <typename T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* obj) : ptr_(obj), life_(obj ? obj->Life() : nullptr) {}
    template <typename U, typename = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    Ref(const Ref<U>& other) : ptr_(other.Raw()), life_(other.LifeCell()) {}

    T* Get() const { return (life_ && *life_) ? ptr_ : nullptr; }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    bool operator==(const Ref& o) const { return Get() == o.Get(); }
    bool operator==(const T* o) const { return Get() == o; }
    void Reset() {
        ptr_ = nullptr;
        life_.reset();
    }

    T* Raw() const { return ptr_; }
    const std::shared_ptr<Object*>& LifeCell() const { return life_; }

private:
    T* ptr_ = nullptr;
    std::shared_ptr<Object*> life_;
};

// Whether a possibly destroyed object is alive; the single test for "none".
template <typename T>
bool Alive(const Ref<T>& r) {
    return static_cast<bool>(r);
}
