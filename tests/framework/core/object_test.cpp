/*
 * Exercises run-time class records, creating objects from them, routing commands through message
 * maps and resetting a document. CTestTarget is the creatable class here, while its base
 * CCmdTarget is not, and its map sends command 100 to a counter that the routing test reads.
 */
#include <gtest/gtest.h>

#include <memory>

#include "framework/core/cmd_target.h"
#include "framework/core/document.h"

namespace {

class CTestTarget : public CCmdTarget {
  KEM_DECLARE_RUNTIME_CLASS(CTestTarget)
  KEM_DECLARE_MESSAGE_MAP()

public:
  void OnHundred() { ++m_nCalls; }
  int m_nCalls = 0;
};

KEM_IMPLEMENT_DYNCREATE(CTestTarget, CCmdTarget)
KEM_BEGIN_MESSAGE_MAP(CTestTarget, CCmdTarget)
  OnCommandEntry(100, &CTestTarget::OnHundred),
KEM_END_MESSAGE_MAP()

}  // namespace

TEST(ObjectTest, RuntimeClassRecordsNameTheClassAndItsBases) {
  CDocument document;
  const CRuntimeClass* pClass = document.GetRuntimeClass();
  EXPECT_STREQ(pClass->m_lpszClassName, "CDocument");
  EXPECT_STREQ(pClass->m_pBaseClass->m_lpszClassName, "CCmdTarget");
  EXPECT_STREQ(pClass->m_pBaseClass->m_pBaseClass->m_lpszClassName, "CObject");
  EXPECT_EQ(pClass->m_wSchema, 0xFFFFu);
  EXPECT_TRUE(document.IsKindOf(KEM_RUNTIME_CLASS(CCmdTarget)));
  EXPECT_FALSE(document.IsKindOf(KEM_RUNTIME_CLASS(CTestTarget)));
}

TEST(ObjectTest, CreatableClassesAreMadeFromTheirRecord) {
  // CreateObject hands back a raw pointer that the caller must free, so a unique_ptr takes it at
  // once.
  std::unique_ptr<CObject> pObject(KEM_RUNTIME_CLASS(CTestTarget)->CreateObject());
  ASSERT_TRUE(pObject);
  EXPECT_TRUE(pObject->IsKindOf(KEM_RUNTIME_CLASS(CTestTarget)));
  EXPECT_EQ(KEM_RUNTIME_CLASS(CCmdTarget)->CreateObject(), nullptr);
}

TEST(ObjectTest, AfxCreateObjectMakesOnlyCreatableKindsOfTheTypeAsked) {
  std::unique_ptr<CCmdTarget> pTarget = AfxCreateObject<CCmdTarget>(KEM_RUNTIME_CLASS(CTestTarget));
  ASSERT_TRUE(pTarget);
  EXPECT_TRUE(pTarget->IsKindOf(KEM_RUNTIME_CLASS(CTestTarget)));
  // A class of the wrong kind gives an empty pointer, not an object cast to the type asked.
  EXPECT_FALSE(AfxCreateObject<CDocument>(KEM_RUNTIME_CLASS(CTestTarget))) << "not a kind of CDocument";
  EXPECT_FALSE(AfxCreateObject<CCmdTarget>(KEM_RUNTIME_CLASS(CCmdTarget))) << "not creatable";
  EXPECT_FALSE(AfxCreateObject<CCmdTarget>(nullptr)) << "no class";
}

TEST(ObjectTest, CommandsRouteThroughTheMapChain) {
  CTestTarget target;
  // A probe answers whether a handler exists without running it, so the counter is still 0 until
  // CN_COMMAND follows.
  EXPECT_TRUE(target.OnCmdMsg(100, CN_COMMAND_PROBE));
  EXPECT_EQ(target.m_nCalls, 0);
  EXPECT_TRUE(target.OnCmdMsg(100, CN_COMMAND));
  EXPECT_EQ(target.m_nCalls, 1);
  EXPECT_FALSE(target.OnCmdMsg(101, CN_COMMAND));
}

TEST(ObjectTest, NewDocumentHasNoPathAndNoChanges) {
  CDocument document;
  // Path and modified flag are set first; on a fresh document the checks below would pass even if
  // OnNewDocument reset nothing.
  document.SetPathName("/tmp/x");
  document.SetModifiedFlag();
  EXPECT_TRUE(document.OnNewDocument());
  EXPECT_TRUE(document.GetPathName().IsEmpty());
  EXPECT_FALSE(document.IsModified());
}
