#pragma once
// The QR Code of a consumer invoice (NFC-e) as a picture: one pixel per
// module, a quiet zone of one module on every side, dark modules black and
// light ones white. The report engine draws it from the PNG bytes (a picture
// field or object scales it as its own settings say).
//
//   TImagemQRCode img;
//   PintarQRCode(NotaUtil::GetURLQRCode(...), img);
//   tabela.SetBytes("QrCodeCarregado", img.PNG());
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fisc {

class TImagemQRCode {
 public:
  int Largura() const { return FLargura; }  // pixels (modules + 2)
  int Altura() const { return FAltura; }
  bool Vazia() const { return FLargura == 0; }
  // True for a black pixel; false outside the image.
  bool Preto(int x, int y) const;

  // The image as a PNG file (8-bit greyscale); "" for an empty image.
  std::string PNG() const;

 private:
  friend void PintarQRCode(std::string_view QRCodeData, TImagemQRCode& APict);
  int FLargura = 0, FAltura = 0;
  std::vector<uint8_t> FPreto;  // row-major, 1 = black
};

// Encodes the UTF-8 bytes of QRCodeData (no byte-order mark) as a QR Code
// with error correction level M and replaces APict with its drawing. An
// empty or too long text raises EFiscNFeException with the encoder's
// reason; APict is then left as it was.
void PintarQRCode(std::string_view QRCodeData, TImagemQRCode& APict);

}  // namespace fisc
