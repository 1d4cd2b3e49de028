// The tool rectangle of the article tool: beads drawn one after another into a new or an existing
// article thread, and the current bead selected, moved and resized.
#pragma once
#include "gui/view/orvalounekrect.h"

struct ZPDict;

// The mouse mode of the article tool.
constexpr int kArticleRectKind = 2;

class CArticleRect : public COrvaloRect {
 public:
  CArticleRect() = default;

  // The bead's rectangle and its one-page range (valid until the next call).
  int GetObjectRect(ZPRect* box, const DVKPageRange** range) override;
  void* CreateObject(int kind, int linkType, const DVKPageRange* range) override;
  // The new bead (a ZPDict) inserted into the thread, current and continued from; null on failure.
  void* EndCreate(int kind, int linkType, int32_t page) override;
  int ApplyMove() override { return SetBeadRect(); }
  OrvaloRGB GetFrameColour() override { return OrvaloRGB{80, 200, 220}; }
  // A bead stays current only while the view shows the document it was made current in.
  int HasObject() override;

  // Makes the bead current (null detaches); 1 when a bead with a thread is current afterwards.
  int SetBead(ZPDict* bead);
  ZPDict* GetBead() const { return m_pBead; }
  ZPDict* GetThread() const { return m_pThread; }
  bool IsContinuing() const { return m_bContinuing != 0; }
  void SetContinuing(int flag) { m_bContinuing = flag ? 1 : 0; }
  int IsSameThread(ZPDict* bead);
  // Whether a view point is within 10 pixels of the "+" mark of the current bead.
  int HitPlus(ViewPoint p) const;
  void StartCreateBead(ViewPoint p);
  void BeginMoveAndDraw();
  int DrawBead(int selected, int highlighted);
  ZPDict* GetLastBead();
  int SetBeadRect();
  // The thread's properties dialog for the current bead: 0 on OK, 31 (recorded) on Cancel, or the
  // loading error.
  int ThreadProperties();
  // The delete dialog and the deletion chosen in it: 0 when done, 31 (recorded) on Cancel, or the
  // deletion's error code.
  int DeleteBeads();
  // Takes the bead out of the document; the bead to make current next, null when the thread went
  // with it (its only bead) or on failure. With no document or bead, the bead itself.
  ZPDict* RemoveBead(ZPDoc* doc, ZPDict* bead);

 private:
  ZPDict* InsertBead();

  ZPDict* m_pBead = nullptr;
  ZPDict* m_pThread = nullptr;
  int m_bContinuing = 0;
  ZPDoc* m_pBeadDoc = nullptr;  // the document of the bead and thread
  DVKPageRange m_range{};  // what GetObjectRect hands out
};
