#include "platform/report/ReportPicture.h"

#include <fstream>
#include <iterator>

#include "platform/report/ReportTypes.h"

namespace fisc::report {

TPicture TPicture::FromEncoded(std::string bytes) {
  TPicture p;
  if (bytes.empty()) return p;
  auto d = std::make_shared<Data>();
  d->Encoded = std::move(bytes);
  p.data_ = std::move(d);
  return p;
}

TPicture TPicture::FromPixels(int width, int height, std::vector<uint32_t> argb) {
  if (width <= 0 || height <= 0 ||
      argb.size() != static_cast<size_t>(width) * static_cast<size_t>(height))
    throw EReportError("Imagem inválida: dimensões " + std::to_string(width) + "x" +
                       std::to_string(height) + " não correspondem aos pixels.");
  auto d = std::make_shared<Data>();
  d->Width = width;
  d->Height = height;
  d->Pixels = std::move(argb);
  TPicture p;
  p.data_ = std::move(d);
  return p;
}

TPicture TPicture::LoadFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes;
  if (in) bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) bytes.clear();
  if (bytes.empty()) throw EReportError("Não foi possível carregar a imagem \"" + path + "\".");
  auto d = std::make_shared<Data>();
  d->Encoded = std::move(bytes);
  d->Source = path;
  TPicture p;
  p.data_ = std::move(d);
  return p;
}

const std::string& TPicture::Encoded() const {
  static const std::string kEmpty;
  return data_ ? data_->Encoded : kEmpty;
}

const std::vector<uint32_t>& TPicture::Pixels() const {
  static const std::vector<uint32_t> kEmpty;
  return data_ ? data_->Pixels : kEmpty;
}

const std::string& TPicture::Source() const {
  static const std::string kEmpty;
  return data_ ? data_->Source : kEmpty;
}

}  // namespace fisc::report
