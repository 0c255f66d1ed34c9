#include "platform/ui/HTMLPlainText.h"

#include <gtest/gtest.h>

#include <string>

TEST(HTMLPlainTextTest, ShowsTheVisibleTextLineByLine)
{
    struct Case {
        const char* html;
        const char* text;
    };
    const Case cases[] = {
        {"", ""},
        {"plain words", "plain words"},
        {"<html><head><title>T</title><STYLE type=\"text/css\">ul {margin: 0;}</STYLE></head><body>seen</body></html>",
         "seen"},
        {"<b>Station X</b><br><br>Current<br><ul><li>a</li><li>b</li></ul>", "Station X\n\nCurrent\na\nb"},
        {"a   \n\t b<i> c </i>d", "a b c d"},
        {"<p>one</p><p>two</p>", "one\ntwo"},
        {"<span>Wind:</span><span>270&deg; at 5 kt</span>", "Wind:270\xC2\xB0 at 5 kt"},
        {"&lt;tag&gt; &amp; &quot;q&quot; &#65;&#x42; &bogus; & alone", "<tag> & \"q\" AB &bogus; & alone"},
        {"<!-- hidden <b>x</b> -->shown<!DOCTYPE html>", "shown"},
        {"<script>var a = '<b>';</script>after", "after"},
        {"<br/>x<BR>", "\nx"},
        {"cut <b", "cut"},
        {"a&nbsp;<br>b&#32;", "a\nb"},
        {"a&#10;b&#x9;c &#010;", "a b c"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HTMLPlainText::fromHTML(c.html), c.text) << c.html;
}
