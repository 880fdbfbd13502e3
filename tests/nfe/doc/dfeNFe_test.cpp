// The document model: what a fresh TNFe holds, its computed fields, and the
// ownership of collection items.
#include "nfe/doc/dfeNFe.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <tuple>
#include <utility>

namespace fisc {
namespace {

TEST(TNFe, FreshModelHoldsTheDefaultsTheDanfePrints) {
  TNFe nfe;
  // An unset version counts as the oldest layout read.
  EXPECT_DOUBLE_EQ(nfe.infNFe.Versao(), 2.0);
  EXPECT_EQ(nfe.infNFe.VersaoStr(), "versao=\"2.00\"");
  EXPECT_EQ(nfe.Emit.CRT, crtRegimeNormal);
  // Both addresses of the parties start as a Brazilian address without number.
  for (auto [cPais, xPais, nro] :
       {std::tuple{nfe.Emit.EnderEmit.cPais, nfe.Emit.EnderEmit.xPais, nfe.Emit.EnderEmit.nro},
        std::tuple{nfe.Dest.EnderDest.cPais, nfe.Dest.EnderDest.xPais, nfe.Dest.EnderDest.nro}}) {
    EXPECT_EQ(cPais, 1058);
    EXPECT_EQ(xPais, "BRASIL");
    EXPECT_EQ(nro, "SEM NUMERO");
  }
  // ...but not the places of pick-up and delivery.
  EXPECT_EQ(nfe.Retirada.nro, "");
  EXPECT_EQ(nfe.Entrega.nro, "");
  // Every group is present, every collection empty.
  EXPECT_EQ(nfe.Det.Count(), 0);
  EXPECT_EQ(nfe.Ide.NFref.Count(), 0);
  EXPECT_EQ(nfe.Cobr.Dup.Count(), 0);
  EXPECT_NE(nfe.signature.Gerador, nullptr);
  EXPECT_NE(nfe.procNFe.Gerador, nullptr);
  EXPECT_EQ(nfe.Ide.dEmi, 0.0);
  EXPECT_EQ(nfe.Total.ICMSTot.vNF, Currency());
}

TEST(TNFe, VersaoStrWritesTheStoredVersionWithTwoDecimals) {
  struct Case {
    double stored;
    const char* expected;
    const char* why;
  } const cases[] = {
      {3.1, "versao=\"3.10\"", "the usual 3.10 needs its trailing zero"},
      {4.0, "versao=\"4.00\"", "whole numbers get two decimals"},
      {2.0, "versao=\"2.00\"", "stored 2 and unset read the same"},
      {-1.0, "versao=\"2.00\"", "a non-positive version counts as unset"},
  };
  for (const Case& c : cases) {
    TInfNFe inf;
    inf.SetVersao(c.stored);
    EXPECT_EQ(inf.VersaoStr(), c.expected) << c.why;
  }
}

TEST(TveicProd, CombDescricaoNamesKnownFuelsAndKeepsOtherCodes) {
  struct Case {
    const char* tpComb;
    const char* expected;
    const char* why;
  } const cases[] = {
      {"02", "02 - GASOLINA", "two-digit code as the layout writes it"},
      {"2", "02 - GASOLINA", "the code is compared as a number"},
      {"01", "01 - ALCOOL", "first row"},
      {"18", "18 - GASOLINA/ELETRICO", "last row"},
      {"99", "99", "outside the table: the code itself"},
      {"0", "0", "zero is no fuel"},
      {"G1", "G1", "not a number: kept as written"},
      {"", "", "absent"},
  };
  for (const Case& c : cases) {
    TveicProd v;
    v.tpComb = c.tpComb;
    EXPECT_EQ(v.CombDescricao(), c.expected) << c.why;
  }
}

TEST(TOwnedCollection, ItemsStayPutWhileTheCollectionGrows) {
  TNFe nfe;
  TDetCollectionItem& first = nfe.Det.Add();
  first.Prod.cProd = "A";
  // Nested collections belong to their item and are created with it.
  first.Prod.DI.Add().adi.Add().nAdicao = 7;
  for (int i = 0; i < 1000; ++i) nfe.Det.Add();
  EXPECT_EQ(&first, &nfe.Det[0]);
  EXPECT_EQ(nfe.Det.Items(0).Prod.cProd, "A");
  EXPECT_EQ(nfe.Det[0].Prod.DI[0].adi[0].nAdicao, 7);
  EXPECT_EQ(nfe.Det.Count(), 1001);

  int n = 0;
  for (const TDetCollectionItem& d : nfe.Det) n += d.Prod.cProd == "A";
  EXPECT_EQ(n, 1);

  nfe.Det.Clear();
  EXPECT_EQ(nfe.Det.Count(), 0);
}

TEST(TOwnedCollection, IndexOutsideTheItemsThrowsInsteadOfReadingPastTheEnd) {
  TVolCollection vol;
  vol.Add();
  EXPECT_THROW(vol[1], std::out_of_range);
  EXPECT_THROW(vol[-1], std::out_of_range);  // must not wrap to a huge index
  EXPECT_NO_THROW(vol[0]);
}

TEST(TNFe, MovingKeepsTheWholeTree) {
  TNFe a;
  a.Ide.nNF = 42;
  a.Cobr.Dup.Add().nDup = "001";
  TNFe b = std::move(a);
  EXPECT_EQ(b.Ide.nNF, 42);
  ASSERT_EQ(b.Cobr.Dup.Count(), 1);
  EXPECT_EQ(b.Cobr.Dup[0].nDup, "001");
  EXPECT_NE(b.signature.Gerador, nullptr);
}

}  // namespace
}  // namespace fisc
