#pragma once
// The JSON form of a report template, the form programs embed and template
// files use. Keys are the member names of TReportTemplate, TReportPage,
// TReportBand and TReportObject; a key the engine does not know is refused
// by name, so a misspelt property never goes unnoticed. Any level may carry
// a "Comment" key, which is ignored.
//
//   {
//     "Name": "Exemplo",
//     "Variables": { "TITULO": "Relatório", "LIMITE": 10 },
//     "Styles": {
//       "caption": { "Font": { "Name": "Arial", "Size": 4 }, "Frame": "LTRB", "Margins": [0.5, 0.5, 0.5, 0] }
//     },
//     "Pages": [ {
//       "Name": "Page1", "PaperWidth": 210, "PaperHeight": 297, "Margins": [5, 7, 5, 7],
//       "Bands": [
//         { "Name": "Cabecalho", "Kind": "PageHeader", "Height": 10, "Objects": [
//           { "Kind": "Text", "Style": "caption", "Bounds": [0, 0, 100, 7], "Text": "Página [Page]" } ] },
//         { "Name": "Itens", "Kind": "MasterData", "DataSet": "Itens", "Height": 3, "CanGrow": true,
//           "Objects": [ { "Kind": "Text", "Bounds": [0, 0, 50, 3], "Text": "[Itens.Descricao]",
//                          "HAlign": "Justify", "StretchToBand": true, "Frame": "LR" } ] } ] } ]
//   }
//
// Values: "Kind" of a band is one of ReportTitle, PageHeader, ColumnHeader,
// MasterData, Header, Footer, Child, ColumnFooter, PageFooter, Overlay; of an
// object Text, Line, Picture, Barcode, Subreport. "Bounds" is
// [left, top, width, height] and "Margins" [left, top, right, bottom], in mm
// (Left, Top, Width, Height, MarginLeft... also work one by one). "Frame" is
// made of the letters L, T, R, B, or "All" / "None". Colours are "#RRGGBB",
// [r, g, b] or "None". HAlign: Left, Center, Right, Justify; VAlign: Top,
// Center, Bottom; LineStyle: Solid, Dot, Dash; BarcodeType: Code128.
// "Style" names an entry of "Styles" whose properties the object takes
// before its own ("Font" is merged key by key).
#include <string>
#include <string_view>

#include "platform/report/ReportTemplate.h"

namespace fisc::report {

// Throws EReportError naming the place of the fault, e.g. "Modelo de
// relatório inválido em Pages[0].Bands[2].Objects[1].HAlign: valor "Middle"
// não reconhecido.", or the byte offset of malformed JSON.
TReportTemplate ParseTemplate(std::string_view json);

// Reads a template file (UTF-8). Throws EReportError when the file cannot
// be read or does not hold a valid template.
TReportTemplate LoadTemplateFile(const std::string& path);

}  // namespace fisc::report
