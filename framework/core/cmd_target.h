// CCmdTarget: an object that can receive commands and messages through its
// message map.
//
// A message map is a static table of entries, one per command or message the
// class handles, chained to the map of its base class. Routing a command walks
// the chain from the most derived map to CCmdTarget's; the first entry found
// handles it. A class that handles nothing of its own has no map: it routes
// through its base's. A class with entries declares its map with one line in
// its body and defines it in its source file:
//
//   class CMyView : public CView {
//     KEM_DECLARE_MESSAGE_MAP()
//     ...
//   };
//
//   KEM_BEGIN_MESSAGE_MAP(CMyView, CView)
//     OnCommandEntry(ID_EDIT_COPY, &CMyView::OnCopy),
//   KEM_END_MESSAGE_MAP()
#pragma once

#include "framework/core/object.h"

class CCmdTarget;

// The framework's message numbers. WM_CREATE, WM_DESTROY, WM_CLOSE and
// WM_COMMAND are routed through message maps; WM_QUIT is the quit
// (AfxPostQuitMessage), which ends the event loop and reaches no map.
inline constexpr UINT WM_CREATE = 0x0001;
inline constexpr UINT WM_DESTROY = 0x0002;
inline constexpr UINT WM_CLOSE = 0x0010;
inline constexpr UINT WM_QUIT = 0x0012;
inline constexpr UINT WM_COMMAND = 0x0111;

// What OnCmdMsg is asked to do with a command.
inline constexpr int CN_COMMAND = 0;         // carry the command out
inline constexpr int CN_COMMAND_PROBE = -2;  // only tell whether some entry handles it

// How an entry's handler is called.
enum class CMessageSig : UINT {
  End = 0,       // closes a table
  Command,       // void Handler()
  CreateStruct,  // int Handler(CCreateStruct*): WM_CREATE
  Void,          // void Handler(): a window message without arguments
};

// What a window is created with; handed with WM_CREATE to OnCreate.
struct CCreateStruct {
  void* lpCreateParams = nullptr;  // the creator's context (a frame's CCreateContext)
};

// A handler, of the type its entry's signature names.
union CMessageHandler {
  void (CCmdTarget::*m_pfnVoid)();                 // Command, Void
  int (CCmdTarget::*m_pfnCreate)(CCreateStruct*);   // CreateStruct
};

struct CMessageEntry {
  UINT m_nMessage;        // WM_COMMAND for commands, else the window message
  UINT m_nID;             // the command number; 0 for window messages
  CMessageSig m_nSig;     // which member of m_pfn holds the handler
  CMessageHandler m_pfn;  // the handler
};

struct CMessageMap {
  const CMessageMap* (*m_pfnGetBaseMap)();  // nullptr for CCmdTarget's own map
  const CMessageEntry* m_pEntries;           // ends with an entry of signature End
};

template <class T>
CMessageEntry OnCommandEntry(UINT nID, void (T::*pfn)()) {
  return {WM_COMMAND, nID, CMessageSig::Command, {.m_pfnVoid = static_cast<void (CCmdTarget::*)()>(pfn)}};
}
template <class T>
CMessageEntry OnCreateEntry(int (T::*pfn)(CCreateStruct*)) {
  return {WM_CREATE, 0, CMessageSig::CreateStruct,
          {.m_pfnCreate = static_cast<int (CCmdTarget::*)(CCreateStruct*)>(pfn)}};
}
template <class T>
CMessageEntry OnMessageEntry(UINT nMessage, void (T::*pfn)()) {
  return {nMessage, 0, CMessageSig::Void, {.m_pfnVoid = static_cast<void (CCmdTarget::*)()>(pfn)}};
}
inline constexpr CMessageEntry EndMessageMap() { return {0, 0, CMessageSig::End, {.m_pfnVoid = nullptr}}; }

class CCmdTarget : public CObject {
  KEM_DECLARE_RUNTIME_CLASS(CCmdTarget)

public:
  // This object's message map: that of the most derived class with a map.
  virtual const CMessageMap* GetMessageMap() const;
  // Routes a command (nCode: CN_COMMAND or CN_COMMAND_PROBE) through this
  // object's map. Returns TRUE when an entry took it. Windows extend this to
  // pass commands on to other targets.
  virtual BOOL OnCmdMsg(UINT nID, int nCode);

  static const CMessageMap* GetThisMessageMap();

protected:
  CCmdTarget() = default;

  // The first entry in this object's map chain for the message, command and
  // signature given, or nullptr.
  const CMessageEntry* FindMessageEntry(UINT nMessage, UINT nID, CMessageSig nSig) const;
};

// Declares a class's message map: put it in the class body.
#define KEM_DECLARE_MESSAGE_MAP()                    \
public:                                              \
  const CMessageMap* GetMessageMap() const override; \
  static const CMessageMap* GetThisMessageMap();

// Defines a class's message map, chained to its base's: the entries go
// between KEM_BEGIN_MESSAGE_MAP and KEM_END_MESSAGE_MAP, each followed by a comma.
#define KEM_BEGIN_MESSAGE_MAP(class_name, base_name)                                      \
  const CMessageMap* class_name::GetMessageMap() const { return GetThisMessageMap(); }   \
  const CMessageMap* class_name::GetThisMessageMap() {                                   \
    using KemBaseClass = base_name;                                                     \
    static const CMessageEntry entries[] = {

#define KEM_END_MESSAGE_MAP()                                                    \
    EndMessageMap()};                                                            \
    static const CMessageMap map = {&KemBaseClass::GetThisMessageMap, entries};  \
    return &map;                                                                 \
  }
