// The curve window's samples and statistics: which samples are plotted, which ones the standard
// deviation is over, the reset of the new samples and the source choice without a device.
#include "CurveStatistics.h"

#include <QtTest>

#include <cmath>
#include <deque>

using namespace kor910::curve;

namespace {

// A device history after a reset (all zeros) to which `count` samples 1, 2, … mm were appended.
std::deque<double> historyWith(uint32_t count) {
    std::deque<double> h(kHistoryLength, 0.0);
    for (uint32_t i = 1; i <= count; ++i) {
        h.pop_front();
        h.push_back(i / 1000.0);
    }
    return h;
}

// Population standard deviation of k consecutive steps of 1 mm: sqrt((k² - 1) / 12) mm.
double stepDeviation(uint32_t k) { return std::sqrt((double(k) * k - 1.0) / 12.0) / 1000.0; }

}  // namespace

class CurveTest : public QObject {
    Q_OBJECT

private slots:
    void statisticsOverNewestSamples_data();
    void statisticsOverNewestSamples();
    void plotShowsZerosBeforeTheNewSamples();
    void nothingNewLeavesThePlot();
    void resetZeroesOnlyTheNewSamples();
    void sourceAndSampleCount();
    void deviationText();
};

void CurveTest::statisticsOverNewestSamples_data() {
    QTest::addColumn<uint>("n");
    QTest::addColumn<uint>("arrived");
    QTest::addColumn<uint>("used");
    QTest::newRow("N 100, 30 new") << 100u << 30u << 30u;
    QTest::newRow("N 10, 500 new") << 10u << 500u << 10u;
    QTest::newRow("N 100, 100 new") << 100u << 100u << 100u;
    QTest::newRow("N 5000, 1 new") << 5000u << 1u << 1u;
    QTest::newRow("N 5000, all new") << 5000u << 5000u << 5000u;
}

void CurveTest::statisticsOverNewestSamples() {
    QFETCH(uint, n);
    QFETCH(uint, arrived);
    QFETCH(uint, used);
    CurveModel model;
    model.setSampleCount(int(n));
    QVERIFY(model.update(historyWith(arrived), arrived));
    const Statistics& s = model.statistics();
    QCOMPARE(s.used, used);
    // The newest `used` samples are arrived - used + 1 … arrived mm.
    QVERIFY(std::abs(s.mean - (arrived - (used - 1) / 2.0) / 1000.0) < 1e-12);
    QVERIFY(std::abs(s.deviation - stepDeviation(used)) < 1e-12);
}

void CurveTest::plotShowsZerosBeforeTheNewSamples() {
    CurveModel model;  // N = 100
    QVERIFY(model.update(historyWith(30), 30));
    const auto& y = model.y();
    for (int i = 0; i < 70; ++i) QCOMPARE(y[size_t(i)], 0.0);
    for (int i = 70; i < 100; ++i) QCOMPARE(y[size_t(i)], (i - 69) / 1000.0);
    QCOMPARE(model.x()[99], 99.0);
    QCOMPARE(model.x().size(), size_t(5000));

    // A history shorter than N (just connected) counts as zeros in front.
    model.setSampleCount(10);
    QVERIFY(model.update(std::deque<double>{0.5, 0.7}, 2));
    QCOMPARE(model.y()[7], 0.0);
    QCOMPARE(model.y()[8], 0.5);
    QCOMPARE(model.y()[9], 0.7);
    QVERIFY(std::abs(model.statistics().deviation - 0.1) < 1e-12);
}

void CurveTest::nothingNewLeavesThePlot() {
    CurveModel model;
    QVERIFY(model.update(historyWith(5), 5));
    const auto before = model.y();
    QVERIFY(!model.update(historyWith(0), 0));
    QCOMPARE(model.y(), before);
    QCOMPARE(model.statistics().used, 5u);
}

void CurveTest::resetZeroesOnlyTheNewSamples() {
    std::deque<double> h(kHistoryLength, 7.0);
    uint32_t fresh = 3;
    resetHistory(h, fresh);
    QCOMPARE(fresh, 0u);
    QCOMPARE(h[4996], 7.0);
    QCOMPARE(h[4997], 0.0);
    QCOMPARE(h[4999], 0.0);
    // More new samples than the history holds (the window was not looking): all of it.
    fresh = 9000;
    h.assign(kHistoryLength, 7.0);
    resetHistory(h, fresh);
    QCOMPARE(std::count(h.begin(), h.end(), 0.0), long(kHistoryLength));
}

void CurveTest::sourceAndSampleCount() {
    CurveModel model;
    QCOMPARE(model.source(), 0u);
    QCOMPARE(model.chooseSource(2, false), 0u);  // no device: the combo box snaps back
    QCOMPARE(model.chooseSource(1, true), 1u);
    QCOMPARE(model.chooseSource(2, false), 1u);
    QCOMPARE(model.chooseSource(7, true), 1u);
    QCOMPARE(model.sampleCount(), 100u);
    model.setSampleCount(5);
    QCOMPARE(model.sampleCount(), 10u);
    model.setSampleCount(6000);
    QCOMPARE(model.sampleCount(), 5000u);
}

void CurveTest::deviationText() {
    QCOMPARE(QString::fromStdString(kor910::curve::deviationText(0.5)), QString("0.5000000000"));
    QCOMPARE(QString::fromStdString(kor910::curve::deviationText(stepDeviation(30))), QString("0.0086554414"));
}

QTEST_GUILESS_MAIN(CurveTest)
#include "tst_curve.moc"
