// The curve window without a camera: a source chosen with no device snaps back, the sample count
// follows the spin box, reset empties the deviation, and closing says so once.
#include "Graph.h"
#include "core/GlobalParams.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtTest>

class GraphWindowTest : public QObject {
    Q_OBJECT

private slots:
    void controlsWithoutDevice();
};

void GraphWindowTest::controlsWithoutDevice() {
    GlobalParams params;
    Graph graph(&params);
    auto* source = graph.findChild<QComboBox*>(QStringLiteral("comboBox"));
    QVERIFY(source != nullptr);
    source->setCurrentIndex(2);
    QCOMPARE(source->currentIndex(), 0);
    QCOMPARE(graph.model().source(), 0u);

    auto* count = graph.findChild<QSpinBox*>(QStringLiteral("spinBox"));
    QCOMPARE(count->value(), 100);
    QCOMPARE(count->singleStep(), 10);
    count->setValue(500);
    QCOMPARE(graph.model().sampleCount(), 500u);

    graph.findChild<QLineEdit*>(QStringLiteral("lineEdit"))->setText(QStringLiteral("1.0"));
    graph.findChild<QPushButton*>(QStringLiteral("BtnClear"))->click();
    QVERIFY(graph.deviationText().isEmpty());

    QSignalSpy closed(&graph, &Graph::closeGraph);
    graph.show();
    graph.close();
    graph.close();
    QCOMPARE(closed.count(), 1);
}

QTEST_MAIN(GraphWindowTest)
#include "tst_graph_window.moc"
