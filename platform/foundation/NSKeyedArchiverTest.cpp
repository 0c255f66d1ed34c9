#include "platform/foundation/NSKeyedArchiver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/foundation/NSBinaryPropertyList.h"
#include "platform/foundation/NSDate.h"
#include "platform/foundation/NSKeyedArchiveUID.h"
#include "platform/foundation/NSKeyedUnarchiver.h"
#include "platform/foundation/NSMutableArray.h"
#include "platform/foundation/NSMutableDictionary.h"
#include "platform/foundation/NSNumber.h"
#include "platform/foundation/NSString.h"
#include "platform/testing/NSStringText.h"
#include "platform/testing/ShellCommand.h"
#include "platform/testing/TemporaryFolder.h"

namespace {

Ref<NSData> bytes(const std::string& text) { return NSData::dataWithBytes(text.data(), text.size()); }

// A dictionary of every class the archive holds, nested.
Ref<NSDictionary> sample()
{
    Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(3);
    list->addObject(NSNumber::numberWithBool(true));
    list->addObject(NSNumber::numberWithDouble(-1.25));
    list->addObject(nsString("Genève Łódź 😀"));
    Ref<NSMutableDictionary> root = NSMutableDictionary::dictionaryWithCapacity(6);
    root->setObject(nsString("file"), nsString("type"));
    root->setObject(bytes(std::string("\0\1\2\xff payload", 12)), nsString("data"));
    root->setObject(NSNumber::numberWithLongLong(-5000000000LL), nsString("big"));
    root->setObject(NSDate::dateWithTimeIntervalSince1970(1704110400.5), nsString("when"));
    root->setObject(list, nsString("list"));
    root->setObject(NSMutableDictionary::dictionaryWithCapacity(0), nsString("empty"));
    return root;
}

std::string pythonOutput(const std::string& script, const std::string& path)
{
    return ShellCommand::outputOf("python3 '" + script + "' '" + path + "' 2>&1");
}

bool pythonInstalled() { return std::system("python3 -c 'import plistlib' >/dev/null 2>&1") == 0; }

TEST(NSKeyedArchiver, PlainValuesComeBackEqual)
{
    Ref<NSError> error;
    Ref<NSData> archive = NSKeyedArchiver::archivedDataWithRootObject(sample().get(), &error);
    ASSERT_TRUE(archive) << error->localizedDescription();
    EXPECT_EQ(std::string(static_cast<const char*>(archive->bytes()), 8), "bplist00");
    Ref<NSObject> back = NSKeyedUnarchiver::unarchivedPlainObjectWithData(archive.get(), &error);
    ASSERT_TRUE(back) << error->localizedDescription();
    EXPECT_TRUE(back->isEqual(sample().get())) << back->description();
}

TEST(NSKeyedArchiver, ArchivesReadAsThePlatformsLayoutByAnIndependentReader)
{
    if (!pythonInstalled())
        GTEST_SKIP() << "python3 is not installed";
    TemporaryFolder folder("pelindor-archive");
    Ref<NSData> archive = NSKeyedArchiver::archivedDataWithRootObject(sample().get(), nullptr);
    ASSERT_TRUE(archive);
    std::ofstream(folder.file("archive.bin"), std::ios::binary)
        .write(static_cast<const char*>(archive->bytes()), static_cast<std::streamsize>(archive->length()));
    std::ofstream(folder.file("read.py")) << R"(import plistlib, sys
a = plistlib.load(open(sys.argv[1], 'rb'))
o = a['$objects']
root = o[a['$top']['root'].data]
def get(uid): return o[uid.data]
cls = get(root['$class'])
keys = [get(k) for k in root['NS.keys']]
values = dict(zip(keys, [get(v) for v in root['NS.objects']]))
print(a['$archiver'], a['$version'], o[0], cls['$classname'], ','.join(cls['$classes']))
print(sorted(keys))
print(values['type'], values['data'], values['big'])
print(get(values['when']['$class'])['$classname'], values['when']['NS.time'])
print([get(u) for u in values['list']['NS.objects']])
)";
    EXPECT_EQ(pythonOutput(folder.file("read.py"), folder.file("archive.bin")),
              "NSKeyedArchiver 100000 $null NSMutableDictionary NSMutableDictionary,NSDictionary,NSObject\n"
              "['big', 'data', 'empty', 'list', 'type', 'when']\n"
              "file b'\\x00\\x01\\x02\\xff payload' -5000000000\n"
              "NSDate 725803200.5\n"
              "[True, -1.25, 'Genève Łódź 😀']\n");
}

TEST(NSKeyedUnarchiver, ReadsAnArchiveWrittenElsewhereWithStringAndDataObjects)
{
    if (!pythonInstalled())
        GTEST_SKIP() << "python3 is not installed";
    TemporaryFolder folder("pelindor-archive");
    std::ofstream(folder.file("write.py")) << R"(import plistlib, sys
U = plistlib.UID
objects = ['$null',
  {'NS.keys': [U(2), U(3)], 'NS.objects': [U(4), U(6)], '$class': U(8)},
  'type', 'data',
  {'NS.string': 'data', '$class': U(5)},
  {'$classname': 'NSMutableString', '$classes': ['NSMutableString', 'NSString', 'NSObject']},
  {'NS.data': b'abc', '$class': U(7)},
  {'$classname': 'NSMutableData', '$classes': ['NSMutableData', 'NSData', 'NSObject']},
  {'$classname': 'NSDictionary', '$classes': ['NSDictionary', 'NSObject']}]
plistlib.dump({'$version': 100000, '$archiver': 'NSKeyedArchiver', '$top': {'root': U(1)}, '$objects': objects},
  open(sys.argv[1], 'wb'), fmt=plistlib.FMT_BINARY)
)";
    ASSERT_EQ(pythonOutput(folder.file("write.py"), folder.file("archive.bin")), "");
    std::ifstream in(folder.file("archive.bin"), std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), {});
    Ref<NSError> error;
    Ref<NSObject> root = NSKeyedUnarchiver::unarchivedPlainObjectWithData(bytes(content).get(), &error);
    ASSERT_TRUE(root) << error->localizedDescription();
    Ref<NSMutableDictionary> expected = NSMutableDictionary::dictionaryWithCapacity(2);
    expected->setObject(nsString("data"), nsString("type"));
    expected->setObject(bytes("abc"), nsString("data"));
    EXPECT_TRUE(root->isEqual(expected.get())) << root->description();
}

// An archive of the given "$objects" (built with the binary writer itself).
Ref<NSData> archiveOf(Ref<NSMutableArray> objects, uint32_t root = 1)
{
    Ref<NSMutableDictionary> top = NSMutableDictionary::dictionaryWithCapacity(1);
    top->setObject(NSKeyedArchiveUID::uidWithValue(root), nsString("root"));
    Ref<NSMutableDictionary> archive = NSMutableDictionary::dictionaryWithCapacity(4);
    archive->setObject(nsString("NSKeyedArchiver"), nsString("$archiver"));
    archive->setObject(NSNumber::numberWithLongLong(100000), nsString("$version"));
    archive->setObject(top, nsString("$top"));
    archive->setObject(objects, nsString("$objects"));
    return NSBinaryPropertyList::dataWithPropertyList(archive.get(), nullptr);
}

Ref<NSMutableDictionary> instance(std::initializer_list<std::pair<const char*, Ref<NSObject>>> fields)
{
    Ref<NSMutableDictionary> entry = NSMutableDictionary::dictionaryWithCapacity(fields.size());
    for (const auto& [key, value] : fields)
        entry->setObject(value, nsString(key));
    return entry;
}

Ref<NSMutableDictionary> classNamed(const char* name)
{
    Ref<NSMutableArray> chain = NSMutableArray::arrayWithCapacity(1);
    chain->addObject(nsString(name));
    return instance({{"$classname", nsString(name)}, {"$classes", chain}});
}

Ref<NSMutableArray> references(std::initializer_list<uint32_t> values)
{
    Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(values.size());
    for (uint32_t value : values)
        list->addObject(NSKeyedArchiveUID::uidWithValue(value));
    return list;
}

Ref<NSMutableArray> objects(std::initializer_list<Ref<NSObject>> entries)
{
    Ref<NSMutableArray> list = NSMutableArray::arrayWithCapacity(entries.size() + 1);
    list->addObject(nsString("$null"));
    for (const Ref<NSObject>& entry : entries)
        list->addObject(entry);
    return list;
}

TEST(NSKeyedUnarchiver, RefusesOtherClassesAndBrokenArchivesSayingWhy)
{
    Ref<NSData> good = NSKeyedArchiver::archivedDataWithRootObject(sample().get(), nullptr);
    const std::string goodBytes(static_cast<const char*>(good->bytes()), good->length());
    const struct {
        const char* name;
        Ref<NSData> data;
        const char* says;
    } cases[] = {
        {"another class",
         archiveOf(objects({instance({{"NS.base", nsString("x")}, {"$class", NSKeyedArchiveUID::uidWithValue(2)}}),
                            classNamed("NSURL")})),
         "NSURL"},
        {"a class hidden in an array",
         archiveOf(objects({instance({{"NS.objects", references({3})}, {"$class", NSKeyedArchiveUID::uidWithValue(2)}}),
                            classNamed("NSArray"),
                            instance({{"$class", NSKeyedArchiveUID::uidWithValue(4)}}), classNamed("UIColor")})),
         "UIColor"},
        {"an array holding itself",
         archiveOf(objects({instance({{"NS.objects", references({1})}, {"$class", NSKeyedArchiveUID::uidWithValue(2)}}),
                            classNamed("NSArray")})),
         "itself"},
        {"a reference out of range",
         archiveOf(objects({instance({{"NS.objects", references({9})}, {"$class", NSKeyedArchiveUID::uidWithValue(2)}}),
                            classNamed("NSArray")})),
         "past the last"},
        {"a nil root", archiveOf(objects({nsString("x")}), 0), "nil"},
        {"truncated", bytes(goodBytes.substr(0, goodBytes.size() - 40)), "not a binary property list"},
        {"cut in the middle", bytes(goodBytes.substr(0, goodBytes.size() / 2) + goodBytes.substr(goodBytes.size() - 32)),
         "cannot unarchive"},
        {"not an archive", NSBinaryPropertyList::dataWithPropertyList(nsString("text").get(), nullptr), "not a keyed archive"},
        {"text", bytes("<plist>hello</plist>"), "not a binary property list"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(c.data) << c.name;
        Ref<NSError> error;
        EXPECT_FALSE(NSKeyedUnarchiver::unarchivedPlainObjectWithData(c.data.get(), &error)) << c.name;
        ASSERT_TRUE(error) << c.name;
        EXPECT_NE(error->localizedDescription().find(c.says), std::string::npos)
            << c.name << ": " << error->localizedDescription();
    }
}

TEST(NSKeyedArchiver, RefusesValuesOfOtherClasses)
{
    Ref<NSMutableDictionary> root = NSMutableDictionary::dictionaryWithCapacity(1);
    root->setObject(NSKeyedArchiveUID::uidWithValue(3), nsString("odd"));
    Ref<NSError> error;
    EXPECT_FALSE(NSKeyedArchiver::archivedDataWithRootObject(root.get(), &error));
    ASSERT_TRUE(error);
    EXPECT_NE(error->localizedDescription().find("class"), std::string::npos);
}

}  // namespace
