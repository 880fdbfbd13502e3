#include "platform/report/qt/PagePainter.h"

#include <QImage>
#include <QPaintDevice>
#include <QPen>

#include "platform/report/qt/QtFonts.h"

namespace fisc::report {

namespace {

QColor ToQColor(TColor c) { return QColor(c.R, c.G, c.B, c.A); }

QImage ToQImage(const TPicture& p) {
  if (p.IsEncoded()) {
    const std::string& bytes = p.Encoded();
    return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
  }
  QImage img(p.PixelWidth(), p.PixelHeight(), QImage::Format_ARGB32);
  const std::vector<uint32_t>& px = p.Pixels();
  for (int y = 0; y < p.PixelHeight(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
    for (int x = 0; x < p.PixelWidth(); ++x)
      line[x] = px[static_cast<size_t>(y) * static_cast<size_t>(p.PixelWidth()) + static_cast<size_t>(x)];
  }
  return img;
}

class Painter {
 public:
  Painter(QPainter& p, double zoom) : p_(p), zoom_(zoom) {
    QPaintDevice* dev = p.device();
    dpi_ = dev ? dev->logicalDpiY() : 96;
    scale_ = zoom * dpi_ / 25.4;
  }

  void operator()(const TRectItem& r) {
    if (r.Fill.IsNone()) return;
    p_.fillRect(Rect(r.Rect), ToQColor(r.Fill));
  }

  void operator()(const TLineItem& l) {
    if (l.Color.IsNone()) return;
    QPen pen(ToQColor(l.Color));
    // Hairlines still show on paper and screen.
    pen.setWidthF(std::max(l.Width * dpi_ / 72.0 * zoom_, 1.0));
    pen.setStyle(l.Style == lsDot ? Qt::DotLine : l.Style == lsDash ? Qt::DashLine : Qt::SolidLine);
    pen.setCapStyle(l.Style == lsSolid ? Qt::SquareCap : Qt::FlatCap);
    p_.setPen(pen);
    p_.drawLine(QPointF(l.X1 * scale_, l.Y1 * scale_), QPointF(l.X2 * scale_, l.Y2 * scale_));
  }

  void operator()(const TTextItem& t) {
    const TFont& font = *t.Font;
    if (font.Color.IsNone()) return;
    p_.save();
    if (t.Angle != 0) {
      QPointF c(t.Center().X * scale_, t.Center().Y * scale_);
      p_.translate(c);
      p_.rotate(-t.Angle);
      p_.translate(-c);
    }
    if (t.Clipped) p_.setClipRect(Rect(t.Clip), Qt::IntersectClip);
    p_.setFont(MakeQFont(font, zoom_));
    p_.setPen(ToQColor(font.Color));
    for (const TTextRun r : t.Runs)
      p_.drawText(QPointF(r.X * scale_, r.Baseline * scale_),
                  QString::fromUtf8(r.Text.data(), static_cast<qsizetype>(r.Text.size())));
    p_.restore();
  }

  void operator()(const TPictureItem& pic) {
    QImage img = ToQImage(pic.Picture);
    if (img.isNull()) return;
    p_.save();
    p_.setClipRect(Rect(pic.Clip), Qt::IntersectClip);
    // Small bitmaps (QR Codes) keep sharp modules; photos are smoothed.
    bool crisp = !pic.Picture.IsEncoded();
    p_.setRenderHint(QPainter::SmoothPixmapTransform, !crisp);
    p_.drawImage(Rect(pic.Rect), img);
    p_.restore();
  }

 private:
  QRectF Rect(const TRectMM& r) const {
    return QRectF(r.Left * scale_, r.Top * scale_, r.Width * scale_, r.Height * scale_);
  }

  QPainter& p_;
  double zoom_;
  double dpi_ = 96;
  double scale_ = 1;
};

}  // namespace

void PaintPage(QPainter& painter, const TPreparedPage& page, double zoom) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setRenderHint(QPainter::TextAntialiasing, true);
  Painter draw(painter, zoom);
  for (const TPageItem& item : page.Items) std::visit(draw, item);
  painter.restore();
}

}  // namespace fisc::report
