#include "printer/CalvixAvisos.h"

#include <QMessageBox>
#include <QString>
#include <ostream>

#include "platform/report/qt/ReportUi.h"
#include "nfe/danfere/FrmDANF.h"

namespace fisc::printer {

namespace {
QString Q(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }
}  // namespace

TAvisosCalvix::TAvisosCalvix(std::ostream& saida) : FSaida(saida) {}

void TAvisosCalvix::Informacao(const std::string& texto) {
  if (report::DisplayAvailable())
    QMessageBox::information(nullptr, Q(TFrmDANF::Caption), Q(texto), QMessageBox::Ok);
  else
    FSaida << "Calvix: " << texto << "\n";
}

void TAvisosCalvix::Erro(const std::string& texto) {
  if (report::DisplayAvailable())
    QMessageBox::critical(nullptr, Q(TFrmDANF::Caption), Q(texto), QMessageBox::Ok);
  else
    FSaida << "Calvix: erro: " << texto << "\n";
}

}  // namespace fisc::printer
