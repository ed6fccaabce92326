// CRefPtr: a handle to a heap object that its handles share; the object goes
// when its last handle does.
//
// The count lives in the object itself (an intrusive count). For T the free
// functions AddRef(T*) and Release(T*) are found by argument-dependent
// lookup; Release frees the object when the count drops to zero. So a handle
// is one pointer, the object decides how it is freed (a string's block from
// malloc, a table with delete), and a header can hold a handle to a type it
// only declares, the two functions being defined where the type is complete.
// Copying a handle adds a reference, moving one hands it over. Not
// thread-safe: the count is a plain integer, so all handles of one object
// must stay on one thread.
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
      AddRef(m_p);
  }
  CRefPtr(CRefPtr&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
  ~CRefPtr() {
    if (m_p)
      Release(m_p);
  }

  CRefPtr& operator=(const CRefPtr& other) noexcept {
    // The new reference is added first, so assigning a handle to itself is safe.
    if (other.m_p)
      AddRef(other.m_p);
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
      Release(m_p);
    m_p = p;
  }

  T* Get() const noexcept { return m_p; }
  T* operator->() const noexcept { return m_p; }
  T& operator*() const noexcept { return *m_p; }
  explicit operator bool() const noexcept { return m_p != nullptr; }
  friend bool operator==(const CRefPtr& a, const CRefPtr& b) noexcept { return a.m_p == b.m_p; }

private:
  T* m_p = nullptr;  // the shared object; nullptr for none
};
