#pragma once
// Output options of the XML text writer (TGerador). A writer sets them once,
// before its first group; changing them half-way only affects what is
// written from then on.
#include <string>

namespace fisc {

struct TGeradorOpcoes {
  // Check values and collect alerts, but append nothing to the output.
  bool SomenteValidar = false;
  // One group tag or field per line, indented, each line ended by CR LF.
  bool IdentarXML = false;
  // Collapse runs of blanks inside field text to one blank.
  bool RetirarEspacos = true;
  // Accented letters become plain ones; any other character outside
  // printable ASCII becomes one blank (the authorities' schemas reject
  // control characters, and old receivers choke on anything but ASCII).
  bool RetirarAcentos = true;
  // Blanks per indentation level (with IdentarXML).
  int TamanhoIdentacao = 3;
  // Integral decimal values are written as integers ("5" instead of "5.00").
  bool SuprimirDecimais = false;
  // An empty required field is written "<TAG/>" instead of "<TAG></TAG>".
  bool TagVaziaNoFormatoResumido = true;
  // Template of an alert; %TAGNIVEL%, %ID%, %TAG%, %DESCRICAO% and %MSG% are
  // replaced by the open-group path, the field's layout code, its tag, its
  // description and the message.
  std::string FormatoAlerta = "TAG:%TAGNIVEL% ID:%ID%/%TAG%(%DESCRICAO%) - %MSG%.";

  // Current indentation level. Not a setting: the writer keeps it here, and
  // it is only consistent while every opened group gets closed.
  int FNivelIdentacao = 0;
};

}  // namespace fisc
