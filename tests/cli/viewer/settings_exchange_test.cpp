// Settings files move between kor3d and the KOR910 viewer: a file kor3d writes is read by the
// viewer's settings-file code and the other way round, every value intact.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <sstream>

#include "SettingsFile.h"
#include "cli/formats.h"

namespace {

// Each field gets a set value, including a negative offset and a fractional Kalman gain, so the
// round trips carry signed and floating-point fields as well as small integers.
kor3d::cli::SettingsRecord cliRecord() {
    kor3d::cli::SettingsRecord r;
    r.outputDataType = 2;
    r.pointCloudEnable = 1;
    r.pointCloudMirror = 3;
    r.measureMode = 4;
    r.offset = -300;
    r.integTime = 4000;
    // Three port entries, each written as a brace pair; expectSame compares them through their
    // function and polarity members.
    r.inputs = {{{1, 0}, {2, 1}, {0, 1}}};
    r.outputs = {{{3, 1}, {0, 0}, {2, 1}}};
    r.roiGroup = 1;
    // Each ROI gets different coordinates. For i = 3 the loop gives left 33, top 21, right 636,
    // bottom 476 and enable 1, because 3 % 3 == 0. For i = 1 enable is 0, so enabled and disabled
    // ROIs both appear.
    for (uint16_t i = 0; i < 8; ++i)
        r.rois[i] = {uint16_t(i * 11), uint16_t(i * 7), uint16_t(639 - i), uint16_t(479 - i), uint8_t(i % 3 == 0)};
    r.smoothType = 1;
    r.smoothTimes = 7;
    r.kalmanEnable = 1;
    // 0.375 is an exact binary fraction, which makes the exact equality checks on kalmanK
    // reasonable after the value has passed through text.
    r.kalmanK = 0.375;
    r.kalmanNumber = 9;
    r.kalmanThreshold = 33;
    return r;
}

// The two records are separate types, so they are compared field by field. The index streamed
// after each array check names the element that differs.
void expectSame(const kor3d::cli::SettingsRecord& c, const kor910::SettingsRecord& v) {
    EXPECT_EQ(c.outputDataType, v.outputDataType);
    EXPECT_EQ(c.pointCloudEnable, v.pointCloudEnable);
    EXPECT_EQ(c.pointCloudMirror, v.pointCloudMirror);
    EXPECT_EQ(c.measureMode, v.measureMode);
    EXPECT_EQ(c.offset, v.offset);
    EXPECT_EQ(c.integTime, v.integTime);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(c.inputs[i].function, v.inputs[i].function) << i;
        EXPECT_EQ(c.inputs[i].polarity, v.inputs[i].polarity) << i;
        EXPECT_EQ(c.outputs[i].function, v.outputs[i].function) << i;
        EXPECT_EQ(c.outputs[i].polarity, v.outputs[i].polarity) << i;
    }
    EXPECT_EQ(c.roiGroup, v.roiGroup);
    for (size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(c.rois[i].left, v.rois[i].left) << i;
        EXPECT_EQ(c.rois[i].top, v.rois[i].top) << i;
        EXPECT_EQ(c.rois[i].right, v.rois[i].right) << i;
        EXPECT_EQ(c.rois[i].bottom, v.rois[i].bottom) << i;
        EXPECT_EQ(c.rois[i].enable, v.rois[i].enable) << i;
    }
    EXPECT_EQ(c.smoothType, v.smoothType);
    EXPECT_EQ(c.smoothTimes, v.smoothTimes);
    EXPECT_EQ(c.kalmanEnable, v.kalmanEnable);
    EXPECT_EQ(c.kalmanK, v.kalmanK);
    EXPECT_EQ(c.kalmanNumber, v.kalmanNumber);
    EXPECT_EQ(c.kalmanThreshold, v.kalmanThreshold);
}

}  // namespace

// Keys are compared by position, so a reordered list fails just as a renamed key does.
TEST(SettingsExchange, SameKeysOnBothSides) {
    const auto& viewerKeys = kor910::settingsKeys();
    const auto& cliKeys = kor3d::cli::settingsKeys();
    // Stopping here keeps the loop from indexing past the end of the shorter list.
    ASSERT_EQ(viewerKeys.size(), cliKeys.size());
    for (size_t i = 0; i < cliKeys.size(); ++i) EXPECT_EQ(viewerKeys[i].toStdString(), cliKeys[i]) << i;
}

TEST(SettingsExchange, FileWrittenByKor3dIsReadByTheViewer) {
    // The temporary directory and the file in it are removed when dir goes out of scope.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("from-cli.ini"));
    const kor3d::cli::SettingsRecord written = cliRecord();
    // The unnamed stream is flushed and closed at the end of this statement, so the file is
    // complete before the viewer opens it.
    std::ofstream(path.toStdString()) << kor3d::cli::settingsIni(written);
    kor910::SettingsRecord read;
    // The test treats an empty returned string as a successful read.
    EXPECT_EQ(kor910::readSettingsFile(path, read), QString());
    expectSame(written, read);
}

// The reverse direction: the viewer writes the file and kor3d's text parser reads it.
TEST(SettingsExchange, FileWrittenByTheViewerIsReadByKor3d) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("from-viewer.ini"));
    const kor3d::cli::SettingsRecord expected = cliRecord();
    // The viewer's record, filled with the same values.
    kor910::SettingsRecord v;
    v.outputDataType = expected.outputDataType;
    v.pointCloudEnable = expected.pointCloudEnable;
    v.pointCloudMirror = expected.pointCloudMirror;
    v.measureMode = expected.measureMode;
    v.offset = expected.offset;
    v.integTime = expected.integTime;
    for (size_t i = 0; i < 3; ++i) {
        v.inputs[i].function = expected.inputs[i].function;
        v.inputs[i].polarity = expected.inputs[i].polarity;
        v.outputs[i].function = expected.outputs[i].function;
        v.outputs[i].polarity = expected.outputs[i].polarity;
    }
    v.roiGroup = expected.roiGroup;
    for (size_t i = 0; i < 8; ++i) {
        const auto& roi = expected.rois[i];
        // The viewer's ROI is filled by position: left, top, right, bottom, enable.
        v.rois[i] = {roi.left, roi.top, roi.right, roi.bottom, roi.enable};
    }
    v.smoothType = expected.smoothType;
    v.smoothTimes = expected.smoothTimes;
    v.kalmanEnable = expected.kalmanEnable;
    v.kalmanK = expected.kalmanK;
    v.kalmanNumber = expected.kalmanNumber;
    v.kalmanThreshold = expected.kalmanThreshold;
    const QString rewritten = path;
    // Stopping here means a failed write is not reported later as a confusing read mismatch.
    ASSERT_TRUE(kor910::writeSettingsFile(rewritten, v));

    std::ifstream in(rewritten.toStdString());
    std::stringstream text;
    // Streaming rdbuf copies the whole file into the string buffer.
    text << in.rdbuf();
    kor3d::cli::SettingsRecord read;
    // parseIni splits the text into values, and settingsFromValues fills the record from them; an
    // empty string means no error.
    EXPECT_EQ(kor3d::cli::settingsFromValues(kor3d::cli::parseIni(text.str()), read), "");
    // Streaming the file text makes a failure show exactly what the viewer wrote.
    EXPECT_TRUE(read == expected) << text.str();
}
