#include "framework/core/ref_ptr.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// An object that counts its references and tells when it is freed.
struct CCounted {
  explicit CCounted(int* pFreed) : m_pFreed(pFreed) {}
  friend void AddRef(CCounted* p) noexcept { ++p->m_nRefs; }
  // Not inlined: GCC 12 at -O3 follows two releases of one object into one
  // function without following the count, and warns of a use after the free.
  [[gnu::noinline]] friend void Release(CCounted* p) noexcept {
    if (--p->m_nRefs == 0) {
      ++*p->m_pFreed;
      delete p;
    }
  }
  int m_nRefs = 1;
  int* m_pFreed;
};

TEST(RefPtrTest, CopiesShareTheObjectAndTheLastOneFreesIt) {
  int nFreed = 0;
  {
    CRefPtr<CCounted> a(new CCounted(&nFreed));
    {
      CRefPtr<CCounted> b = a;
      CRefPtr<CCounted> c;
      c = b;
      EXPECT_EQ(a.Get(), c.Get());
      EXPECT_EQ(a->m_nRefs, 3);
    }
    EXPECT_EQ(a->m_nRefs, 1);
    EXPECT_EQ(nFreed, 0);
  }
  EXPECT_EQ(nFreed, 1);
}

TEST(RefPtrTest, MovingHandsTheReferenceOver) {
  int nFreed = 0;
  CRefPtr<CCounted> a(new CCounted(&nFreed));
  CRefPtr<CCounted> b(std::move(a));
  EXPECT_FALSE(a);  // NOLINT(bugprone-use-after-move): a moved-from handle is empty
  EXPECT_EQ(b->m_nRefs, 1);
  CRefPtr<CCounted> c;
  c = std::move(b);
  EXPECT_FALSE(b);  // NOLINT(bugprone-use-after-move)
  EXPECT_EQ(c->m_nRefs, 1);
  c = std::move(c);
  EXPECT_EQ(c->m_nRefs, 1) << "moving a handle onto itself keeps it";
  EXPECT_EQ(nFreed, 0);
  c.Reset();
  EXPECT_EQ(nFreed, 1);
}

TEST(RefPtrTest, AssigningAHandleToItselfOrAnotherReleasesOnlyWhatItDrops) {
  int nFreedFirst = 0;
  int nFreedSecond = 0;
  CRefPtr<CCounted> a(new CCounted(&nFreedFirst));
  CRefPtr<CCounted>& alias = a;
  // The count is 1 here, so releasing before adding would free the object while it is being
  // assigned.
  a = alias;
  EXPECT_EQ(a->m_nRefs, 1) << "self-assignment";
  EXPECT_EQ(nFreedFirst, 0);
  CRefPtr<CCounted> b(new CCounted(&nFreedSecond));
  // The first object drops from 1 to 0 and is freed; the second rises from 1 to 2.
  a = b;
  EXPECT_EQ(nFreedFirst, 1) << "the last handle of the first object moved on";
  EXPECT_EQ(b->m_nRefs, 2);
  EXPECT_EQ(nFreedSecond, 0);
}

}  // namespace
