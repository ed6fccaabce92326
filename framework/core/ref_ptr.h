// CRefPtr: a handle to a heap object that its handles share; the object goes
// when its last handle does.
//
// The count lives in the object itself (an intrusive count): the object has
// AddRef(), and Release(), which frees it when the count drops to zero. So a
// handle is one pointer, and the object decides how it is freed (a string's
// block from malloc, a store with delete). Copying a handle adds a reference,
// moving one hands it over. Not thread-safe: the count is a plain integer, so
// all handles of one object must stay on one thread.
#pragma once

#include <utility>

template <class T>
class CRefPtr {
public:
  CRefPtr() noexcept = default;
  // Takes over a reference the caller holds: a new object's first, for one.
  explicit CRefPtr(T* p) noexcept : m_p(p) {}
  CRefPtr(const CRefPtr& other) noexcept : m_p(other.m_p) {
    if (m_p)
      m_p->AddRef();
  }
  CRefPtr(CRefPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
  ~CRefPtr() {
    if (m_p)
      m_p->Release();
  }

  CRefPtr& operator=(const CRefPtr& other) noexcept {
    // The new reference is added first, so assigning a handle to itself is safe.
    if (other.m_p)
      other.m_p->AddRef();
    Reset(other.m_p);
    return *this;
  }
  CRefPtr& operator=(CRefPtr&& other) noexcept {
    if (this != &other)
      Reset(std::exchange(other.m_p, nullptr));
    return *this;
  }

  // Drops this handle's reference and takes over p's (nullptr: none).
  void Reset(T* p = nullptr) noexcept {
    if (m_p)
      m_p->Release();
    m_p = p;
  }

  T* Get() const noexcept { return m_p; }
  T* operator->() const noexcept { return m_p; }
  explicit operator bool() const noexcept { return m_p != nullptr; }

private:
  T* m_p = nullptr;  // the shared object; nullptr for none
};
