// CSharedRef: shared ownership of an object that counts its own users.
//
// The tables behind millions of group values are shared, not copied; each
// value holds one of these. The count is not atomic: everything that shares
// one object stays on one thread.
#pragma once

#include <utility>

// For T, the functions AddUser(T*) and DropUser(T*) are found by argument-
// dependent lookup; DropUser destroys the object after its last user. Being
// free functions, they can be defined where T is complete, so a header can
// share a T it only declares.
template <class T>
class CSharedRef {
public:
  CSharedRef() noexcept = default;
  // Takes over the first count of a newly made object.
  static CSharedRef Adopt(T* p) noexcept {
    CSharedRef ref;
    ref.m_p = p;
    return ref;
  }
  CSharedRef(const CSharedRef& other) noexcept : m_p(other.m_p) {
    if (m_p)
      AddUser(m_p);
  }
  CSharedRef(CSharedRef&& other) noexcept : m_p(std::exchange(other.m_p, nullptr)) {}
  CSharedRef& operator=(const CSharedRef& other) noexcept {
    if (other.m_p)
      AddUser(other.m_p);
    if (m_p)
      DropUser(m_p);
    m_p = other.m_p;
    return *this;
  }
  CSharedRef& operator=(CSharedRef&& other) noexcept {
    if (this != &other) {
      if (m_p)
        DropUser(m_p);
      m_p = std::exchange(other.m_p, nullptr);
    }
    return *this;
  }
  ~CSharedRef() {
    if (m_p)
      DropUser(m_p);
  }

  T* Get() const noexcept { return m_p; }
  T* operator->() const noexcept { return m_p; }
  T& operator*() const noexcept { return *m_p; }
  explicit operator bool() const noexcept { return m_p != nullptr; }
  friend bool operator==(const CSharedRef& a, const CSharedRef& b) noexcept { return a.m_p == b.m_p; }

private:
  T* m_p = nullptr;  // the shared object; nullptr for none
};
