// Input rules, combo-box mapping, the password and the records of the settings windows.
#include "SettingsRecords.h"
#include "SettingsRules.h"

#include <QtTest>

using namespace kor910::settings;

// Checks the rules that need no camera: correction of typed text, write plans, combo and port
// mapping, the records of both groups, and the window texts.
class SettingsRulesTest : public QObject {
    Q_OBJECT

private slots:
    void typedTextIsCorrected_data();
    void typedTextIsCorrected();
    void integrationWrite_data();
    void integrationWrite();
    void offsetWrite();
    void unsignedFieldsReadNegativeAsZero();
    void comboIndexShowsOnlyKnownValues();
    void portRowsFollowTheItemsOfEachSide();
    void passwordIsExact_data();
    void passwordIsExact();
    void temperatureGroupStoresItsThreeValues();
    void miscGroupNeedsAllFourFieldsAndSendsTwo();
    void readBackFillsTheRecordAndTheFields();
    void cameraParamsShowSixDigitsAndNeedEveryField();
    void toolTipsAndTitlesInBothLanguages();
};

// Each row names the editor to run, the text typed and the text the field should show afterwards.
void SettingsRulesTest::typedTextIsCorrected_data() {
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("integration above 1000") << "integration" << "1500" << "1000";
    QTest::newRow("integration 1000 stays") << "integration" << "1000" << "1000";
    // 20 is below the write floor of 50 but stays while typing; only the write raises it.
    QTest::newRow("integration 20 stays while typing") << "integration" << "20" << "20";
    // A negative time becomes 50, yet a lone minus sign is kept as an unfinished entry.
    QTest::newRow("integration negative") << "integration" << "-3" << "50";
    QTest::newRow("integration minus sign alone") << "integration" << "-" << "-";
    // Smoothing sizes above 10 become 10 and negatives become 0.
    QTest::newRow("smoothing 25") << "smooth" << "25" << "10";
    QTest::newRow("smoothing 7 stays") << "smooth" << "7" << "7";
    QTest::newRow("smoothing negative") << "smooth" << "-1" << "0";
    // K is held between 0 and 1; "0." is kept since it can still grow into a valid fraction.
    QTest::newRow("K 2.5") << "k" << "2.5" << "1";
    QTest::newRow("K 0.35 stays") << "k" << "0.35" << "0.35";
    QTest::newRow("K negative") << "k" << "-0.2" << "0";
    QTest::newRow("K half typed") << "k" << "0." << "0.";
}

void SettingsRulesTest::typedTextIsCorrected() {
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    if (field == "integration") QCOMPARE(integrationTimeEdited(typed), shown);
    else if (field == "smooth") QCOMPARE(smoothFilterSizeEdited(typed), shown);
    else QCOMPARE(kalmanKEdited(typed), shown);
}

// sent is the microseconds the plan should carry; it is checked only in rows that are neither HDR
// nor refused.
void SettingsRulesTest::integrationWrite_data() {
    QTest::addColumn<bool>("hdr");
    QTest::addColumn<QString>("field");
    QTest::addColumn<bool>("refused");
    QTest::addColumn<uint>("sent");
    QTest::addColumn<QString>("shown");
    QTest::newRow("20 is raised to 50") << false << "20" << false << 50u << "50";
    QTest::newRow("0 is raised to 50") << false << "0" << false << 50u << "50";
    QTest::newRow("50 as typed") << false << "50" << false << 50u << "50";
    QTest::newRow("800 as typed") << false << "800" << false << 800u << "800";
    QTest::newRow("empty is refused") << false << "" << true << 0u << "";
    // With HDR the field is not parsed, so even an empty field is not refused and its text comes
    // back unchanged.
    QTest::newRow("HDR ignores the field") << true << "20" << false << 0u << "20";
    QTest::newRow("HDR with an empty field") << true << "" << false << 0u << "";
}

void SettingsRulesTest::integrationWrite() {
    QFETCH(bool, hdr);
    QFETCH(QString, field);
    QFETCH(bool, refused);
    QFETCH(uint, sent);
    QFETCH(QString, shown);
    const IntegrationWrite plan = planIntegrationWrite(hdr, field);
    QCOMPARE(plan.refused, refused);
    QCOMPARE(plan.hdr, hdr);
    if (!hdr && !refused) QCOMPARE(plan.microseconds, uint32_t(sent));
    QCOMPARE(plan.fieldText, shown);
}

void SettingsRulesTest::offsetWrite() {
    // An empty offset is refused, while -1000 and 1000 both fit the signed 16-bit millimetre
    // value.
    QVERIFY(planOffsetWrite("").refused);
    QCOMPARE(planOffsetWrite("-1000").millimetres, int16_t(-1000));
    QCOMPARE(planOffsetWrite("1000").millimetres, int16_t(1000));
    QVERIFY(!planOffsetWrite("0").refused);
}

void SettingsRulesTest::unsignedFieldsReadNegativeAsZero() {
    // Negative and non-numeric text both give 0; the largest unsigned 32-bit value passes through
    // intact.
    QCOMPARE(unsignedOrZero("-5"), 0u);
    QCOMPARE(unsignedOrZero("abc"), 0u);
    QCOMPARE(unsignedOrZero("300"), 300u);
    QCOMPARE(unsignedOrZero("4294967295"), 4294967295u);
}

void SettingsRulesTest::comboIndexShowsOnlyKnownValues() {
    // The second argument is the first item's value: measure mode 4 with base 1 gives index 3,
    // smoothing 2 with base 0 gives 2, and a value without an item gives -1.
    QCOMPARE(comboIndexFor(0, 1, kMeasureModeItems), -1);  // measure mode 0: no selection
    QCOMPARE(comboIndexFor(1, 1, kMeasureModeItems), 0);
    QCOMPARE(comboIndexFor(4, 1, kMeasureModeItems), 3);
    QCOMPARE(comboIndexFor(5, 1, kFlipMirrorItems), -1);
    QCOMPARE(comboIndexFor(2, 0, kSmoothFilterItems), 2);
    QCOMPARE(comboIndexFor(3, 0, kSmoothFilterItems), -1);
}

void SettingsRulesTest::portRowsFollowTheItemsOfEachSide() {
    // A function or polarity without an item becomes -1, and such a row is not complete.
    QCOMPARE(portRowFor(PortSide::Inputs, 1, 1), (PortRow{1, 1}));
    QCOMPARE(portRowFor(PortSide::Inputs, 2, 0), (PortRow{-1, 0}));  // input function 2 has no item
    QCOMPARE(portRowFor(PortSide::Outputs, 3, 0), (PortRow{3, 0}));
    QCOMPARE(portRowFor(PortSide::Outputs, 1, 2), (PortRow{1, -1}));
    QVERIFY(!portRowFor(PortSide::Inputs, 2, 0).complete());
    // Inputs use ports 1 to 3, outputs 10 to 12.
    QCOMPARE(portNumbers(PortSide::Inputs), (std::array<uint8_t, 3>{1, 2, 3}));
    QCOMPARE(portNumbers(PortSide::Outputs), (std::array<uint8_t, 3>{10, 11, 12}));
}

void SettingsRulesTest::passwordIsExact_data() {
    // Only the exact text is accepted; other case, a trailing space, a prefix and the empty string
    // are all refused.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("right") << "qzt4193" << true;
    QTest::newRow("capitals") << "QZT4193" << false;
    QTest::newRow("trailing space") << "qzt4193 " << false;
    QTest::newRow("prefix") << "qzt419" << false;
    QTest::newRow("empty") << "" << false;
}

void SettingsRulesTest::passwordIsExact() {
    QFETCH(QString, typed);
    QFETCH(bool, accepted);
    QCOMPARE(superUserAccepts(typed), accepted);
    // Acceptance gives no notice and refusal a parameter error.
    QCOMPARE(superUserNotice(typed), accepted ? Notice::None : Notice::ParameterError);
}

void SettingsRulesTest::temperatureGroupStoresItsThreeValues() {
    MiscRecord record;
    // Pre-fills the other group so the test can see it survive the store.
    record.setMeasurement(12, 300);
    // An empty F2 refuses the whole group, leaving F1 at its prior 0.
    QVERIFY(!(TemperatureFields{"1.5", "", "25"}.storeIn(record)));
    QCOMPARE(record.value(MiscRecord::kTemperatureF1), 0.0);  // untouched after a refusal
    QVERIFY((TemperatureFields{"1.5", "-0.25", "25.7"}.storeIn(record)));
    QCOMPARE(record.value(MiscRecord::kTemperatureF1), 1.5);
    QCOMPARE(record.value(MiscRecord::kTemperatureF2), -0.25);
    QCOMPARE(record.value(MiscRecord::kReferencePoint), 25.0);  // 25.7 stored as 25
    QCOMPARE(record.value(MiscRecord::kModulationFrequency), 12.0);  // the other group's values stay
    QCOMPARE(record.value(MiscRecord::kMinAmplitude), 300.0);
}

void SettingsRulesTest::miscGroupNeedsAllFourFieldsAndSendsTwo() {
    MiscRecord record;
    MiscFields fields{"25.1", "60.9", "120.5", ""};
    QVERIFY(!fields.storeIn(record));  // an empty maxAmp is refused although it is never sent
    fields.maxAmplitude = "4000";
    // Only frequency and minimum amplitude are stored, each truncated: 60.9 to 60 and 120.5 to
    // 120.
    QVERIFY(fields.storeIn(record));
    QCOMPARE(record.value(MiscRecord::kModulationFrequency), 60.0);
    QCOMPARE(record.value(MiscRecord::kMinAmplitude), 120.0);
    // Every other slot up to KOR3D_MISC_WRITE_COUNT stays 0.
    for (int i = 0; i < KOR3D_MISC_WRITE_COUNT; ++i)
        if (i != MiscRecord::kModulationFrequency && i != MiscRecord::kMinAmplitude) QCOMPARE(record.value(i), 0.0);
}

void SettingsRulesTest::readBackFillsTheRecordAndTheFields() {
    // The five values go to F1, F2, reference point, frequency and minimum amplitude, in that
    // order.
    const MiscReadBack readBack = MiscReadBack::fromValues({1.25, -0.5, 30, 60, 150});
    MiscRecord record;
    record.absorb(readBack);
    QCOMPARE(record.value(MiscRecord::kTemperatureF1), 1.25);
    QCOMPARE(record.value(MiscRecord::kTemperatureF2), -0.5);
    QCOMPARE(record.value(MiscRecord::kReferencePoint), 30.0);
    QCOMPARE(record.value(MiscRecord::kModulationFrequency), 60.0);
    QCOMPARE(record.value(MiscRecord::kMinAmplitude), 150.0);

    const TemperatureFields temperature = TemperatureFields::fromReadBack(readBack);
    QCOMPARE(temperature.f1, QString("1.25"));
    QCOMPARE(temperature.f2, QString("-0.5"));
    QCOMPARE(temperature.referencePoint, QString("30"));
    MiscFields misc{"", "", "", "900"};
    misc.showReadBack(readBack, 25.1f);  // the library widens a single-precision temperature
    QCOMPARE(misc.modulationFrequency, QString("60"));
    QCOMPARE(misc.minAmplitude, QString("150"));
    // 25.1f widens to a double slightly above 25.1, yet the field shows "25.1".
    QCOMPARE(misc.externalTemperature, QString("25.1"));
    // The maximum amplitude field keeps its text because the read-back carries no such value.
    QCOMPARE(misc.maxAmplitude, QString("900"));
}

void SettingsRulesTest::cameraParamsShowSixDigitsAndNeedEveryField() {
    // 530.123456789 has more than six significant digits and shows as "530.123"; shorter values
    // keep all their digits.
    const CameraParamValues values{320, 240.5, 530.123456789, 530, -0.1842, 0.0625, 0.00037, -0.00021};
    const CameraParamTexts texts = cameraParamTexts(values);
    QCOMPARE(texts[2], QString("530.123"));
    QCOMPARE(texts[4], QString("-0.1842"));
    QCOMPARE(texts[6], QString("0.00037"));
    CameraParamValues back{};
    QVERIFY(cameraParamsFromTexts(texts, back));
    QCOMPARE(back[0], 320.0);
    QCOMPARE(back[7], -0.00021);
    CameraParamTexts missing = texts;
    missing[5].clear();
    CameraParamValues untouched{};
    // One missing field refuses the whole conversion and leaves the output array untouched.
    QVERIFY(!cameraParamsFromTexts(missing, untouched));
    QCOMPARE(untouched[0], 0.0);
}

void SettingsRulesTest::toolTipsAndTitlesInBothLanguages() {
    QCOMPARE(integrationToolTip(false, false), QString("单位：us，范围：50~1000"));
    QCOMPARE(integrationToolTip(true, false), QString("HDR模式下将使用自动积分"));
    QCOMPARE(integrationToolTip(false, true), QString("Unit: us, Range: 50~1000"));
    // With HDR on, the integration field is disabled.
    QVERIFY(!integrationFieldEnabled(true));
    QCOMPARE(windowTitle(SettingsWindow::Basic, false), QString("基础配置"));
    QCOMPARE(windowTitle(SettingsWindow::Basic, true), QString("Basic Configuration"));
    QCOMPARE(windowTitle(SettingsWindow::Filter, true), QString("Filter Configuration"));
    QCOMPARE(windowTitle(SettingsWindow::IO, false), QString("I/O配置"));
    QCOMPARE(windowTitle(SettingsWindow::IO, true), QString("I/O Configration"));
    QCOMPARE(windowTitle(SettingsWindow::Debug, false), QString("调试界面"));
}

QTEST_GUILESS_MAIN(SettingsRulesTest)
#include "tst_settings_rules.moc"
