#pragma once
// A band: a horizontal strip of a page holding objects, printed according to
// its kind. How the kinds meet on a page:
//
//   report title          once, at the top of the first page, above the page header
//   page header           top of every page
//   column header         below the page header on every page
//   master data           the body: once per row of its data set (or RowCount
//                         times without one), preceded by its Header band before
//                         the first row and followed by its Footer band after the last
//   child                 right after the band that names it in Child
//   column footer         bottom of every page, directly above the page footer
//   page footer           bottom of every page
//   overlay               over the whole page body, beneath (or on top of) the rest
//
// Before-print handlers may hide a band for one page, change its height or
// print a band on demand (TReportContext::ShowBand).
#include <string>
#include <vector>

#include "platform/report/ReportObject.h"

namespace fisc::report {

enum TBandKind : int {
  bkReportTitle,
  bkPageHeader,
  bkColumnHeader,
  bkMasterData,
  bkHeader,
  bkFooter,
  bkChild,
  bkColumnFooter,
  bkPageFooter,
  bkOverlay,
};

struct TReportBand {
  std::string Name;
  TBandKind Kind = bkMasterData;
  double Height = 0;  // mm
  bool Visible = true;
  bool CanGrow = false;  // grows to the lowest bottom of its (grown) objects

  // Master data bands.
  std::string DataSet;  // rows come from this data set; empty: RowCount rows
  int RowCount = 1;
  std::string Header, Footer;  // names of its header and footer bands
  bool PrintIfEmpty = false;   // header and footer print even without rows
  int Columns = 1;             // rows side by side, filled across then down
  double ColumnWidth = 0;      // 0: the band's width divided by Columns

  // Any band.
  std::string Child;                   // name of the band printed right after this one
  bool PrintChildIfInvisible = false;  // the child prints even when this band is hidden

  // Overlay bands.
  bool PrintOnTop = false;  // drawn over the page instead of beneath it

  std::vector<TReportObject> Objects;  // drawn in this order, later ones on top
};

}  // namespace fisc::report
