// Calvix on a real X server (Xvfb): started as the host starts it, with the
// bundled sample invoice, it opens its preview window with the DANFE. The
// test program starts itself again under xvfb-run; that child starts
// Calvix, waits for the preview to appear on the screen and saves a
// screenshot, which the test then inspects. Skipped where Xvfb is not
// installed or Calvix is not built.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QThread>
#include <cstring>
#include <filesystem>

#include "platform/report/ReportTestSupport.h"

namespace fisc::printer {
namespace {

using report::testing::CommandResult;
using report::testing::HaveTool;
using report::testing::Quoted;
using report::testing::RunCommand;
using report::testing::TestDir;

constexpr const char* kChildFlag = "--calvix-preview";
constexpr const char* kChaveExemplo = "35240512345678000195550010000123451482135792";
constexpr int kNotXcb = 3, kCalvixEnded = 4, kNoPreview = 5, kNotSaved = 6;

std::filesystem::path CalvixPath() { return std::filesystem::path(FISC_BINARY_DIR) / "src" / "printer" / "Calvix"; }

// Share of white pixels (the paper of the page).
double Branco(const QImage& img) {
  long white = 0;
  for (int y = 0; y < img.height(); y += 2)
    for (int x = 0; x < img.width(); x += 2) white += img.pixelColor(x, y).lightness() == 255;
  return static_cast<double>(white) / ((img.width() / 2) * (img.height() / 2));
}

// In the child, under Xvfb: Calvix with the sample, then the screen.
int PreviewChild(const char* out) {
  int argc = 1;
  char name[] = "calvix_preview";
  char* argv[] = {name, nullptr};
  QApplication app(argc, argv);
  if (QGuiApplication::platformName() != QLatin1String("xcb")) return kNotXcb;

  QProcess calvix;
  calvix.setProcessChannelMode(QProcess::ForwardedChannels);
  calvix.start(QString::fromStdString(CalvixPath().string()),
               {QStringLiteral("--app-dir"), QStringLiteral(FISC_PROJECT_ROOT "/samples"), QStringLiteral("1"),
                QString::fromLatin1(kChaveExemplo)});
  if (!calvix.waitForStarted(10000)) return kCalvixEnded;

  // The preview shows a white A4 page on a grey background; the empty
  // Xvfb screen is black. Wait until the page is there, then a little more
  // so that its content is painted too.
  QElapsedTimer t;
  t.start();
  QImage shot;
  int code = kNoPreview;
  while (t.elapsed() < 60000) {
    if (calvix.state() == QProcess::NotRunning) return kCalvixEnded;
    QThread::msleep(300);
    shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    if (Branco(shot) > 0.15) {
      QThread::msleep(1500);
      shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
      code = shot.save(QString::fromLocal8Bit(out), "PNG") ? 0 : kNotSaved;
      break;
    }
  }
  // Closing the preview ends Calvix; here it is simply stopped.
  calvix.kill();
  calvix.waitForFinished(10000);
  return code;
}

TEST(CalvixPreview, CalvixOpensThePreviewOfTheSampleInvoice) {
  if (!HaveTool("xvfb-run") || !HaveTool("Xvfb") || !HaveTool("xauth")) GTEST_SKIP() << "Xvfb not installed";
  if (!std::filesystem::exists(CalvixPath())) GTEST_SKIP() << "Calvix is not built";
  auto dir = TestDir("calvix_preview");
  auto png = dir / "preview.png";
  std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  CommandResult r = RunCommand("ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=xcb timeout 120 xvfb-run -a -s "
                               "'-screen 0 1280x1024x24' " + Quoted(self) + " " + kChildFlag + " " + Quoted(png));
  if (r.Status == kNotXcb || r.Output.find("could not connect to display") != std::string::npos ||
      r.Output.find("Could not load the Qt platform plugin") != std::string::npos)
    GTEST_SKIP() << "no usable X server: " << r.Output;
  ASSERT_NE(r.Status, kCalvixEnded) << "Calvix ended without showing its preview:\n" << r.Output;
  ASSERT_EQ(r.Status, 0) << r.Output;

  QImage img(QString::fromStdString(png.string()));
  ASSERT_FALSE(img.isNull());
  long dark = 0, grey = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) {
      QColor c = img.pixelColor(x, y);
      int l = c.lightness();
      dark += l < 60;
      grey += c.red() == c.green() && c.green() == c.blue() && l >= 100 && l <= 200;
    }
  EXPECT_GT(Branco(img), 0.15) << "a page of paper is visible";
  EXPECT_GT(dark, 5000) << "with the DANFE's text, lines and bar code";
  EXPECT_GT(grey, 1000) << "in the preview window";
}

}  // namespace
}  // namespace fisc::printer

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], fisc::printer::kChildFlag) == 0)
    return fisc::printer::PreviewChild(argv[2]);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
