#pragma once
// TLeitor: the text-scanning XML reader under every document and message
// reader of the library. It is not a tree parser: it keeps the document as
// one text, cuts the text of a named group out of the group of the level
// above (rExtrai) and reads typed fields and attributes of the group last
// cut (rCampo, rAtributo). Tags are found as a plain substring search finds
// them (a text searched over and over gets an index of its tag marks, which
// gives the same answers faster); there is no tokenizer, no namespace
// handling and no validation.
//
// Usage:
//   TLeitor Leitor;
//   Leitor.SetArquivo(texto);
//   if (!Leitor.rExtrai(1, "ide").empty()) {
//     Ide.cUF = Leitor.rCampo(tcInt, "cUF").AsInteger();
//     Ide.natOp = Leitor.rCampo(tcStr, "natOp").AsString();
//     Ide.dEmi = Leitor.rCampo(tcDatHor, "dhEmi").AsDateTime();
//   }
//   for (int i = 1; !Leitor.rExtrai(1, "dup", "", i).empty(); ++i)
//     Dup.vDup = Leitor.rCampo(tcDe2, "vDup").AsCurrency();
//
// Missing groups, fields and attributes read as empty values (empty text,
// 0, no date); nothing is reported. Malformed dates and times raise
// EConvertError; a level outside 1..9 raises std::out_of_range.
//
// Texts are held once: Arquivo is an immutable shared buffer, and the level
// store, Grupo and the texts returned by rExtrai are views into it. Replacing
// Arquivo makes a new buffer; levels cut from the old one keep it alive until
// they are overwritten, so they stay valid and unchanged.
//
// A TLeitor is a value: copies share the (immutable) texts and indexes.
// Not thread-safe, not even for the const readers, which keep the search
// cache up to date.
#include <array>
#include <cstdint>
#include <filesystem>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

#include "nfe/base/Currency.h"
#include "nfe/base/DateTime.h"
#include "nfe/doc/TCampoValor.h"
#include "nfe/doc/TdfeTipoCampo.h"

namespace fisc {

class TLeitor {
 public:
  // Levels 0..9: 0 is the whole document, 1..9 the groups cut by rExtrai.
  static constexpr int kNiveis = 10;

  TLeitor();

  // The whole document text (empty until set).
  const std::string& Arquivo() const { return *FArquivo; }
  // Replaces the document. Groups cut before stay readable at their levels
  // until overwritten; level 0 follows at the next rExtrai.
  void SetArquivo(std::string texto);

  // The group produced by the last rExtrai; rCampo and rAtributo read it.
  // The view is valid until the next rExtrai/SetGrupo/SetArquivo/
  // CarregarArquivo on this reader.
  std::string_view Grupo() const { return FGrupo.view(); }
  // Lets the field readers work on any text, e.g. a whole document.
  void SetGrupo(std::string texto);
  // Grupo := Arquivo, without copying the document.
  void SetGrupoArquivo();

  // The text held at a level (0..9); std::out_of_range outside.
  std::string_view Nivel(int nivel) const;

  // Reads the file as lines of text (CR LF, LF or CR end a line) and stores
  // them joined, each line ended by CR LF; a UTF-8 byte order mark is
  // dropped. Returns true; a file that cannot be read raises
  // EFiscNFeException naming the path.
  bool CarregarArquivo(const std::filesystem::path& CaminhoArquivo);
  // Stores the stream's whole data (from its start when it can seek, else
  // from where it stands) unchanged. Returns true.
  bool CarregarArquivo(std::istream& Stream);

  // Cuts the item-th group named TagInicio (counting from 1) out of the
  // text of level nivel-1, stores it at level nivel and in Grupo and returns
  // it; empty when not found. TagFim names the closing tag when it differs
  // from the opening one (blank: the same). The group runs from the first
  // opening mark ("<tag>", "<tag " or "<tag:") to the first closing mark
  // ("</tag>", else "</tag:") of its name, both case-sensitive; so with
  // nested groups of one name it ends at the inner closing tag.
  // Throws std::out_of_range for nivel outside 1..9 (nothing is changed).
  // The view is valid until the next rExtrai/SetGrupo/SetArquivo/
  // CarregarArquivo on this reader; copy it to keep it.
  // Walking items 1, 2, 3, ... of one group costs linear time in total: the
  // position after the items skipped last time is remembered per level.
  std::string_view rExtrai(int nivel, std::string_view TagInicio, std::string_view TagFim = {},
                           int item = 1);

  // Reads the field TAG of Grupo as the given kind. Only the exact opening
  // form "<TAG>" counts, found without regard to ASCII letter case; the
  // content runs to the first "</TAG>" of the group and is trimmed. When
  // TAGparada is not blank and "<TAGparada>" stands in the group before the
  // field, the field counts as absent. Conversion by kind:
  //   tcStr   text with XML references decoded (DecodificarTextoXML)
  //   tcEsp   text as found
  //   tcInt   the digits of the content as a 32-bit integer (others are
  //           dropped, so "-15" gives 15); none or out of range gives 0
  //   tcDe2, tcDe3, tcDe4, tcDe6, tcDe10   decimal number with "." (a double);
  //           text that does not convert gives 0
  //   tcDat YYYY-MM-DD, tcDatHor YYYY-MM-DDTHH:NN:SS (rest ignored, e.g. a
  //   time-zone offset), tcHor HH:NN:SS, tcDatCFe YYYYMMDD, tcHorCFe HHNNSS,
  //   tcDatVcto DD/MM/YYYY   a TDateTime; empty gives 0, anything else that
  //           forms no valid date/time raises EConvertError
  // A kind outside the list raises EFiscNFeException
  // "Tag <TAG> com conteúdo inválido. " + content.
  TCampoValor rCampo(TdfeTipoCampo Tipo, std::string_view TAG,
                     std::string_view TAGparada = {}) const;

  // Field "CNPJ" as tcStr; when that is blank, field "CPF".
  std::string rCampoCNPJCPF(std::string_view TAGparada = {}) const;

  // Reads an attribute value of Grupo (a text value). Atributo is the text
  // that stands before the value: the attribute name with or without its
  // "=" (e.g. "xCampo", "Reference URI="), found case-sensitively at its
  // first occurrence anywhere in the group. The value lies between the next
  // two double quotes (single quotes when the rest of the group has no
  // double quote) and is decoded as tcStr. Absent: empty text.
  TCampoValor rAtributo(std::string_view Atributo) const;

 private:
  // A piece of one of the reader's texts. The buffer is shared and never
  // changes, so a view stays valid as long as some piece holds its buffer.
  struct Trecho {
    std::shared_ptr<const std::string> buf;
    size_t off = 0;
    size_t len = 0;
    std::string_view view() const {
      return buf ? std::string_view(*buf).substr(off, len) : std::string_view();
    }
  };

  // Where the last walk over repeated groups at a level stopped: after
  // skipping `pulados` closing marks of `tagFim` in `origem`, the text
  // continued at offset `pos` of origem's view.
  struct Salto {
    Trecho origem;
    std::string tagFim;
    int pulados = 0;
    size_t pos = 0;
  };

  // An index of the tag marks of one buffer (defined in TLeitor.cpp). It
  // is built for a buffer once searches in it have scanned about half as
  // much text as the buffer holds, so that readers asking for many fields
  // and groups (most of them absent) stop rescanning the same text.
  struct Indice;
  // The index state of one recently searched buffer. The buffer is only
  // observed: the reader's own pieces decide how long it lives.
  struct Busca {
    std::weak_ptr<const std::string> buf;
    std::shared_ptr<const Indice> indice;  // immutable once built; copies share it
    size_t varrido = 0;                    // bytes scanned in it without an index
  };

  // The first mark "<" (or "</" when fecho) + nome + depois ('>', ' ' or
  // ':') in t's text between offsets de and ate (the whole mark inside),
  // case-sensitive when exato, else without regard to ASCII letter case.
  // Offset in t's text, or npos.
  size_t AcharMarca(const Trecho& t, size_t de, size_t ate, bool fecho, std::string_view nome,
                    char depois, bool exato) const;
  // The index of buf when it has one; nullptr while it is cheaper to scan.
  const Indice* IndiceDe(const std::shared_ptr<const std::string>& buf) const;
  // Counts bytes scanned in buf; builds its index when they add up.
  void Varrido(const std::shared_ptr<const std::string>& buf, size_t bytes) const;

  std::shared_ptr<const std::string> FArquivo;
  Trecho FGrupo;
  std::array<Trecho, kNiveis> FNivel;
  std::array<Salto, kNiveis> FSalto;
  // A cache only: results never depend on it. The two buffers searched
  // last (a document and a group set apart from it, say); [0] most recent.
  mutable std::array<Busca, 2> FBuscas;
};

}  // namespace fisc
