// "Image Properties": the properties of one image of a page as a read-only list of two columns,
// Property and Value, from the export layer's attribute texts.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "gui/controls/styledwrappers.h"

struct ZPPage;
struct ZPVisual;

// The rows of the list for the texts read in pairs: a last name without a value gets an empty one.
std::vector<std::pair<std::string, std::string>> PicPropsRows(char** texts, int32_t count);

class UnekPicProps : public CBCGPDialogStyled {
 public:
  UnekPicProps(ZPPage* page, ZPVisual* image, wxWindow* parent = nullptr);
  // Fills the list; true.
  bool OnInitDialog();
  int DoModal() override;
  CBCGPListCtrlStyled* GetList() const { return m_list; }

 private:
  CBCGPListCtrlStyled* m_list = nullptr;
  ZPVisual* m_pImage;
  ZPPage* m_pPage;
};
