// SPDX-License-Identifier: MIT
#include "platform/conversions.h"

#include <QTest>

#include <cmath>
#include <limits>

class TestConversions : public QObject
{
    Q_OBJECT

private slots:
    void val_data();
    void val();
    void boolFromText_data();
    void boolFromText();
    void singleToText_data();
    void singleToText();
    void singleToTextReadsBack_data();
    void singleToTextReadsBack();
    void roundHalfEven_data();
    void roundHalfEven();
};

void TestConversions::val_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<double>("expected");

    // Each row gives the text and the number Val should return for it.
    QTest::newRow("integer") << QByteArray("795") << 795.0;
    // Spaces, tabs and line feeds are skipped wherever they occur, so " 2 45 7" reads as 2457. A
    // carriage return, as the next row shows, ends the number instead.
    QTest::newRow("blanks anywhere") << QByteArray(" 2 45 7") << 2457.0;
    QTest::newRow("tabs and line feeds") << QByteArray("\t1\n2 3") << 123.0;
    QTest::newRow("carriage return stops") << QByteArray("12\r3") << 12.0;
    QTest::newRow("negative fraction") << QByteArray("-123.45") << -123.45;
    QTest::newRow("plus sign") << QByteArray("+7") << 7.0;
    QTest::newRow("sign apart from digits") << QByteArray("- 5") << -5.0;
    QTest::newRow("exponent e") << QByteArray("1e3") << 1000.0;
    // D is taken as an exponent marker just like E.
    QTest::newRow("exponent D") << QByteArray("1D2") << 100.0;
    QTest::newRow("negative exponent") << QByteArray("25E-1") << 2.5;
    // An exponent marker with no digits after it is ignored, and the number read so far stands.
    QTest::newRow("exponent without digits") << QByteArray("1e") << 1.0;
    QTest::newRow("exponent sign without digits") << QByteArray("4e+x") << 4.0;
    QTest::newRow("empty") << QByteArray("") << 0.0;
    QTest::newRow("only blanks") << QByteArray("  \t") << 0.0;
    QTest::newRow("trailing letters") << QByteArray("12abc") << 12.0;
    // Text that does not start with a number gives 0 rather than an error. A doubled sign and a
    // lone point do the same.
    QTest::newRow("letters first") << QByteArray("abc12") << 0.0;
    QTest::newRow("point first") << QByteArray(".5") << 0.5;
    QTest::newRow("second point stops") << QByteArray("1.2.3") << 1.2;
    QTest::newRow("lone point") << QByteArray(".") << 0.0;
    QTest::newRow("double sign") << QByteArray("--5") << 0.0;
    QTest::newRow("comma stops") << QByteArray("127,5") << 127.0;
    QTest::newRow("hex") << QByteArray("&H1F") << 31.0;
    QTest::newRow("hex lower case") << QByteArray("&h1f") << 31.0;
    // With at most four hex digits, the value is read as a signed 16-bit number, so FFFF (65535)
    // wraps to 65535 − 65536 = −1. Five to eight digits are read as 32 bits, so &H10000 is 65536
    // and &HFFFFFFFF wraps to −1.
    QTest::newRow("hex 16-bit wraps") << QByteArray("&HFFFF") << -1.0;
    QTest::newRow("hex 32-bit") << QByteArray("&H10000") << 65536.0;
    QTest::newRow("hex 32-bit wraps") << QByteArray("&HFFFFFFFF") << -1.0;
    // A trailing & makes the value 32-bit even with four digits, so FFFF stays 65535.
    QTest::newRow("hex long suffix") << QByteArray("&HFFFF&") << 65535.0;
    // Nine hex digits do not fit in 32 bits, and the whole value becomes 0.
    QTest::newRow("hex past 32 bits") << QByteArray("&H100000000") << 0.0;
    QTest::newRow("hex stops at non-digit") << QByteArray("&H1G") << 1.0;
    QTest::newRow("hex without digits") << QByteArray("&H") << 0.0;
    QTest::newRow("octal") << QByteArray("&O17") << 15.0;
    QTest::newRow("octal stops at 8") << QByteArray("&O78") << 7.0;
    // An ampersand not followed by H or O starts no number, so "&12" gives 0.
    QTest::newRow("ampersand alone") << QByteArray("&12") << 0.0;
}

void TestConversions::val()
{
    QFETCH(QByteArray, text);
    QFETCH(double, expected);
    QCOMPARE(Val(text), expected);
}

void TestConversions::boolFromText_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expected"); // -1: not a Boolean

    QTest::newRow("True") << QByteArray("True") << 1;
    QTest::newRow("FALSE") << QByteArray("FALSE") << 0;
    QTest::newRow("true mixed case") << QByteArray("tRuE") << 1;
    QTest::newRow("blanks around") << QByteArray(" False ") << 0;
    // Apart from the words True and False in any case, the whole text must read as a number. Any
    // nonzero value is true, including −1, 0.5 and 1e3, while &H0 is false.
    QTest::newRow("minus one") << QByteArray("-1") << 1;
    QTest::newRow("zero") << QByteArray("0") << 0;
    QTest::newRow("one") << QByteArray("1") << 1;
    QTest::newRow("zero point zero") << QByteArray("0.0") << 0;
    QTest::newRow("fraction") << QByteArray("0.5") << 1;
    QTest::newRow("exponent") << QByteArray("1e3") << 1;
    QTest::newRow("hex zero") << QByteArray("&H0") << 0;
    QTest::newRow("empty") << QByteArray("") << -1;
    QTest::newRow("blank") << QByteArray("  ") << -1;
    QTest::newRow("word") << QByteArray("yes") << -1;
    // Unlike Val, which reads "12abc" as 12, trailing text here makes the result empty.
    QTest::newRow("number then text") << QByteArray("12abc") << -1;
    QTest::newRow("truth cut short") << QByteArray("Tru") << -1;
    QTest::newRow("lone sign") << QByteArray("-") << -1;
}

void TestConversions::boolFromText()
{
    QFETCH(QByteArray, text);
    QFETCH(int, expected);
    const std::optional<bool> result = BoolFromText(text);
    if (expected < 0) {
        QVERIFY(!result.has_value());
    } else {
        QVERIFY(result.has_value());
        QCOMPARE(*result, expected == 1);
    }
}

void TestConversions::singleToText_data()
{
    QTest::addColumn<float>("value");
    QTest::addColumn<QByteArray>("expected");

    // Values are written with at most seven significant digits, and trailing zeros are dropped.
    QTest::newRow("integer") << 795.0f << QByteArray("795");
    QTest::newRow("negative") << -120.0f << QByteArray("-120");
    QTest::newRow("half") << 127.5f << QByteArray("127.5");
    // 1234.5678 has eight significant digits, and the eighth rounds the seventh up, giving
    // 1234.568.
    QTest::newRow("seven digits") << 1234.5678f << QByteArray("1234.568");
    QTest::newRow("zero") << 0.0f << QByteArray("0");
    // Negative zero is written without its sign.
    QTest::newRow("negative zero") << -0.0f << QByteArray("0");
    QTest::newRow("tenth") << 0.1f << QByteArray("0.1");
    QTest::newRow("screen width") << 28800.0f << QByteArray("28800");
    QTest::newRow("million") << 1000000.0f << QByteArray("1000000");
    QTest::newRow("below ten million") << 9999999.0f << QByteArray("9999999");
    // From ten million up, the text switches to E notation with a signed two-digit exponent, and
    // the mantissa loses its trailing zeros, giving "1E+07".
    QTest::newRow("ten million") << 10000000.0f << QByteArray("1E+07");
    QTest::newRow("large") << 12345678.0f << QByteArray("1.234568E+07");
    QTest::newRow("small") << 0.0001f << QByteArray("0.0001");
    // Below 0.0001 the text switches to E notation as well.
    QTest::newRow("tiny") << 0.00001f << QByteArray("1E-05");
    // NaN is written as 0. Infinities are written as the largest float in seven digits, carrying
    // the sign.
    QTest::newRow("nan") << std::numeric_limits<float>::quiet_NaN() << QByteArray("0");
    QTest::newRow("infinity") << std::numeric_limits<float>::infinity()
                              << QByteArray("3.402823E+38");
    QTest::newRow("minus infinity")
        << -std::numeric_limits<float>::infinity() << QByteArray("-3.402823E+38");
}

void TestConversions::singleToText()
{
    QFETCH(float, value);
    QFETCH(QByteArray, expected);
    QCOMPARE(SingleToText(value), expected);
}

// Whatever is written must read back as the same single-precision number.
void TestConversions::singleToTextReadsBack_data()
{
    QTest::addColumn<float>("value");
    QTest::newRow("fraction") << -4567.125f;
    QTest::newRow("large") << 98765430.0f;
    QTest::newRow("tiny") << 3.5e-9f;
}

void TestConversions::singleToTextReadsBack()
{
    QFETCH(float, value);
    // Val returns a double, so the result is cast to float before comparing. Seven written digits
    // only need to land on the same single-precision value, not on an exact double.
    QCOMPARE(static_cast<float>(Val(SingleToText(value))), value);
}

void TestConversions::roundHalfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("expected");

    // Ties go to the even neighbour: 0.5 gives 0, 1.5 gives 2 and 2.5 gives 2. Negative ties
    // mirror this.
    QTest::newRow("0.5") << 0.5 << 0;
    QTest::newRow("1.5") << 1.5 << 2;
    QTest::newRow("2.5") << 2.5 << 2;
    QTest::newRow("3.5") << 3.5 << 4;
    QTest::newRow("-0.5") << -0.5 << 0;
    QTest::newRow("-1.5") << -1.5 << -2;
    QTest::newRow("-2.5") << -2.5 << -2;
    QTest::newRow("below half") << 2.4999 << 2;
    QTest::newRow("above half") << 2.5001 << 3;
    QTest::newRow("negative above half") << -7.6 << -8;
    QTest::newRow("integer") << 795.0 << 795;
    QTest::newRow("max") << 2147483647.0 << std::numeric_limits<int32_t>::max();
    QTest::newRow("past max") << 3e10 << std::numeric_limits<int32_t>::max();
    // 2147483647.5 ties between 2147483647 and 2147483648, and the even neighbour lies past the
    // int32 maximum. The result is clamped to the maximum, just as 3e10 and infinity are.
    QTest::newRow("half past max") << 2147483647.5 << std::numeric_limits<int32_t>::max();
    QTest::newRow("min") << -2147483648.0 << std::numeric_limits<int32_t>::min();
    QTest::newRow("past min") << -3e10 << std::numeric_limits<int32_t>::min();
    QTest::newRow("infinity") << std::numeric_limits<double>::infinity()
                              << std::numeric_limits<int32_t>::max();
    QTest::newRow("minus infinity")
        << -std::numeric_limits<double>::infinity() << std::numeric_limits<int32_t>::min();
    // NaN has no nearest integer and gives 0.
    QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN() << 0;
}

void TestConversions::roundHalfEven()
{
    QFETCH(double, value);
    QFETCH(int, expected);
    QCOMPARE(RoundHalfEven(value), expected);
}

QTEST_APPLESS_MAIN(TestConversions)
#include "tst_conversions.moc"
