/*
 * Runs the image client's thread against a local HTTPS server process and judges it by the
 * server's request logs and the pictures left in the settings folder. The suite looks up the
 * Python interpreter and makes one certificate; each test then gets its own server and work
 * folder, with the settings pointing to the announced port. A test puts its files and replies in
 * the work folder before it starts the client, and reads the logs once the thread has ended or
 * while a reply is held.
 */
#include "processors/plugins/ThumbnailDbAccess.h"

#include "support/BuildPaths.h"
#include "support/MissingDependency.h"
#include "support/TemporarySettings.h"

#include <gtest/gtest.h>

#include <cstdlib>

// The image client against a loopback HTTPS server (tests/support/image_server.py)
// with a self-signed certificate for "localhost" that only these tests trust.

namespace
{
// The first match in PATH order wins, as in a shell. The colon separator makes this a lookup for
// POSIX systems.
juce::File findOnPath (const juce::String& name)
{
    for (const auto& folder : juce::StringArray::fromTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {}))
    {
        // Empty and relative entries are passed over, since juce::File expects an absolute path.
        if (! juce::File::isAbsolutePath (folder))
            continue;

        const auto candidate = juce::File (folder).getChildFile (name);

        if (candidate.existsAsFile())
            return candidate;
    }

    // A default File equals juce::File() and does not exist as a file; the suite's setup tests for
    // one or the other.
    return {};
}

bool runToCompletion (const juce::StringArray& arguments, juce::String& output)
{
    juce::ChildProcess process;

    if (! process.start (arguments))
        return false;

    // Reading runs until the child closes its output, so a full pipe cannot block it; the 30 s
    // limit counts only from then on. ChildProcess captures stderr too by default, which is how
    // openssl's complaint gets into the skip reason.
    output = process.readAllProcessOutput();
    return process.waitForProcessToFinish (30000) && process.getExitCode() == 0;
}

juce::MemoryBlock makeJpeg (int width, int height)
{
    juce::Image image (juce::Image::RGB, width, height, false);
    // The image was created without clearing, so this fill is what gives its pixels a defined
    // value.
    image.clear (image.getBounds(), juce::Colours::orange);

    juce::MemoryOutputStream out;
    juce::JPEGImageFormat().writeImageToStream (image, out);
    return out.getMemoryBlock();
}

// The text hash as the plug-in menu and the service know it, worked out here
// from its definition: h = h * 31 + code point, unsigned 32-bit.
juce::String textHash (const juce::String& text)
{
    // For "Ab" h becomes 65, then 65 * 31 + 98 = 2113, which gives "841" without leading zeros.
    // Stepping by code point makes a character of two UTF-8 bytes count once.
    juce::uint32 h = 0;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
        h = h * 31u + (juce::uint32) p.getAndAdvance();

    return juce::String::toHexString (h);
}

juce::PluginDescription makeType (const juce::String& format, const juce::String& name, int uid)
{
    juce::PluginDescription type;
    type.pluginFormatName = format;
    type.name = name;
    type.descriptiveName = name;
    type.deprecatedUid = uid;
    type.uniqueId = uid;
    // The uid in the path keeps types of one name apart, as in "/plugins/Shared-2" and
    // "/plugins/Shared-3", so the plug-in list does not take them for duplicates.
    type.fileOrIdentifier = "/plugins/" + name + "-" + juce::String (uid);
    return type;
}

juce::File thumbnailsFolder()
{
    return getSettingsFolderFile ("Thumbnails/probe").getParentDirectory();
}

juce::File expectedImageFile (const juce::String& format, const juce::String& name)
{
    // The format goes in unchanged, so this suits formats that are legal file names; the test with
    // "../Odd:Format" builds its path itself.
    return thumbnailsFolder().getChildFile (format + "-" + textHash (name) + ".jpg");
}

juce::StringArray readLines (const juce::File& file)
{
    // A log that does not exist yet reads as no lines, so tests can poll for it or check that it
    // stayed empty.
    juce::StringArray lines;
    file.readLines (lines);
    lines.removeEmptyStrings();
    return lines;
}

juce::StringPairArray decodeForm (const juce::String& body, juce::StringArray& namesInOrder)
{
    juce::StringPairArray fields;

    for (const auto& pair : juce::StringArray::fromTokens (body, "&", {}))
    {
        // The body is split before it is unescaped, so an escaped "&" or "=" inside a value does
        // not cut it: "a=x%26y" gives the field a with the value "x&y". The separate name list
        // keeps the order and any repeats, which setting fields by name would hide.
        const auto name = juce::URL::removeEscapeChars (pair.upToFirstOccurrenceOf ("=", false, false));
        namesInOrder.add (name);
        fields.set (name, juce::URL::removeEscapeChars (pair.fromFirstOccurrenceOf ("=", false, false)));
    }

    return fields;
}
} // namespace

class ImageClientTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The client follows the system's proxy settings; the tests only ever
        // talk to the loopback server.
        setenv ("no_proxy", "*", 1);
        setenv ("NO_PROXY", "*", 1);

        // With --gtest_repeat this runs again in the same process, so a reason from an earlier
        // round must not carry over.
        skipReason.clear();
        const auto pythonOnPath = findOnPath ("python3");

        if (! pythonOnPath.existsAsFile())
        {
            skipReason = "python3 is not installed; the image server tests need it to run their HTTPS server";
            return;
        }

        if (findOnPath ("openssl") == juce::File())
        {
            skipReason = "openssl is not installed; the image server tests need it for their certificate";
            return;
        }

        // Version managers put a launcher script on the path; the interpreter
        // itself starts faster and is the process that gets stopped.
        juce::String output;
        // The program found on the path remains in use if the query below fails or prints
        // something other than the path of an existing file.
        python = pythonOnPath;

        if (runToCompletion ({ pythonOnPath.getFullPathName(), "-c", "import sys; print(sys.executable)" }, output)
            && juce::File::isAbsolutePath (output.trim()) && juce::File (output.trim()).existsAsFile())
            python = juce::File (output.trim());

        // createTempFile only makes up an unused name, so the folder still has to be created.
        certificateFolder = juce::File::createTempFile ("kestrum-image-cert");
        certificateFolder.createDirectory();

        if (! runToCompletion ({ "openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                                 "-nodes", "-days", "1", "-subj", "/CN=localhost",
                                 "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
                                 "-keyout", certificateFolder.getChildFile ("key.pem").getFullPathName(),
                                 "-out", certificateFolder.getChildFile ("cert.pem").getFullPathName() },
                               output))
            skipReason = "openssl could not create the test certificate: " + output;
    }

    static void TearDownTestSuite()
    {
        // The early returns in the suite's setup leave this at its default, and then there is
        // nothing to delete.
        if (certificateFolder != juce::File())
            certificateFolder.deleteRecursively();
    }

    void SetUp() override
    {
        // The suite's setup just records why it could not prepare; the reason is raised here, for
        // each test.
        if (skipReason.isNotEmpty())
            KS_MISSING_DEPENDENCY() << skipReason;

        // A picture from an earlier test would keep its type from being requested and would upset
        // the file counts.
        thumbnailsFolder().deleteRecursively();

        workFolder = juce::File::createTempFile ("kestrum-image-server");
        // Creating the subfolder creates the work folder above it too.
        workFolder.getChildFile ("files").createDirectory();
        servedJpeg = makeJpeg (16, 16);

        // Only stdout is piped, so error text cannot get in front of the port line.
        ASSERT_TRUE (server.start ({ python.getFullPathName(), KESTRUM_IMAGE_SERVER_SCRIPT,
                                     workFolder.getFullPathName(),
                                     certificateFolder.getChildFile ("cert.pem").getFullPathName(),
                                     certificateFolder.getChildFile ("key.pem").getFullPathName() },
                                   juce::ChildProcess::wantStdOut));

        // One byte at a time: a larger read waits for the whole amount, and the
        // server writes nothing after this line.
        juce::String announced;
        char c = 0;

        while (c != '\n')
        {
            // A server that dies gives a read of 0 bytes, which fails here instead of looping for
            // ever.
            ASSERT_EQ (server.readProcessOutput (&c, 1), 1) << "the image server ended before announcing its port";
            announced += c;
        }

        ASSERT_TRUE (announced.startsWith ("PORT "));
        // "PORT 40123" and its newline become "40123".
        port = announced.fromFirstOccurrenceOf ("PORT ", false, false).trim();

        settingsStore.get().setValue (thumbnailDbAccess::endpointSettingKey, "localhost:" + port);
        settingsStore.get().setValue (thumbnailDbAccess::caFileSettingKey,
                                      certificateFolder.getChildFile ("cert.pem").getFullPathName());
    }

    // gtest calls this even after a fatal failure in SetUp, so the server may not be running and
    // the folder may not be set.
    void TearDown() override
    {
        if (server.isRunning())
        {
            server.kill();
            // Waits for the process to be gone, so it no longer writes to the folder deleted
            // below.
            server.waitForProcessToFinish (5000);
        }

        if (workFolder != juce::File())
            workFolder.deleteRecursively();
    }

    void serve (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        workFolder.getChildFile ("files").getChildFile (name).replaceWithData (bytes.getData(), bytes.getSize());
    }

    // Replies by descriptive name; "hold" keeps a reply back until release().
    void setReplies (const std::vector<std::tuple<juce::String, juce::String, bool>>& replies)
    {
        // The raw pointers do not leak: DynamicObject is reference counted, and the juce::var
        // wrapped round each one owns it.
        auto* object = new juce::DynamicObject();

        for (const auto& [name, body, hold] : replies)
        {
            auto* reply = new juce::DynamicObject();
            reply->setProperty ("body", body);
            reply->setProperty ("hold", hold);
            object->setProperty (name, juce::var (reply));
        }

        workFolder.getChildFile ("replies.json").replaceWithText (juce::JSON::toString (juce::var (object)));
    }

    static juce::String linkReply (const juce::String& file)
    {
        // "{port}" stays in the text as it is; filling in the number is left to the server.
        return "{\"imgLink\": \"https://localhost:{port}/files/" + file + "\"}";
    }

    void setOrRemove (const char* key, const juce::String& value)
    {
        // An empty value removes the key, so the client finds the setting missing. A value of
        // blanks is not empty and is stored as it is.
        if (value.isEmpty())
            settingsStore.get().removeValue (key);
        else
            settingsStore.get().setValue (key, value);
    }

    // The server is a separate process, so the signal is a marker file in the folder they share.
    void release() { workFolder.getChildFile ("release").create(); }

    juce::StringArray posts() const { return readLines (workFolder.getChildFile ("posts.log")); }
    juce::StringArray gets() const { return readLines (workFolder.getChildFile ("gets.log")); }

    // What the plug-in manager does after a scan: hand over its list, start.
    static void startClient (thumbnailDbAccess& client, const std::vector<juce::PluginDescription>& types)
    {
        juce::KnownPluginList list;

        for (const auto& type : types)
            list.addType (type);

        // The list goes in before the thread starts, so the run cannot begin without its types.
        client.setKnownPlugins (list);
        client.startThread();
    }

    // One whole run of the client over the given types.
    void runClient (const std::vector<juce::PluginDescription>& types)
    {
        thumbnailDbAccess client;
        startClient (client, types);
        // A failed ASSERT leaves only this helper; the calling test carries on with its own
        // checks.
        ASSERT_TRUE (client.waitForThreadToExit (60000));
    }

    // Static because gtest builds a new fixture object for each test, while these are worked out
    // once for the suite.
    static inline juce::String skipReason;
    static inline juce::File python, certificateFolder;

    TemporarySettings settingsStore;
    juce::ChildProcess server;
    juce::File workFolder;
    juce::String port;
    juce::MemoryBlock servedJpeg;
};

TEST_F (ImageClientTest, RequestCarriesTheTypeAndThePictureIsKeptUnderTheHashName)
{
    // The "&" and "=" would break the form if sent unescaped, and the two-byte character shows
    // whether the hash runs over code points or bytes.
    const juce::String name = juce::CharPointer_UTF8 ("Echo & Delay = Tape \xc3\xbc (Stereo)");
    serve ("echo.jpg", servedJpeg);
    serve ("odd.jpg", servedJpeg);
    setReplies ({ { name, linkReply ("echo.jpg"), false }, { "Odd Format", linkReply ("odd.jpg"), false } });

    runClient ({ makeType ("VST3", name, (int) 0xdeadbeef), makeType ("../Odd:Format", "Odd Format", 7) });

    const auto requests = posts();
    ASSERT_EQ (requests.size(), 2);

    juce::StringArray names;
    const auto fields = decodeForm (requests[0], names);
    EXPECT_EQ (names, juce::StringArray ({ "action", "format", "pluginDescription", "descriptionHash", "uid" }));
    EXPECT_EQ (fields["action"], "getImage");
    EXPECT_EQ (fields["format"], "VST3");
    EXPECT_EQ (fields["pluginDescription"], name);
    EXPECT_EQ (fields["descriptionHash"], textHash (name));
    // The id is the int -559038737, expected as its unsigned hex digits without a sign.
    EXPECT_EQ (fields["uid"], "deadbeef");

    juce::MemoryBlock stored;
    EXPECT_TRUE (expectedImageFile ("VST3", name).loadFileAsData (stored));
    // Equal bytes mean the download was stored as it came, not encoded again.
    EXPECT_EQ (stored, servedJpeg);

    // A format name that is not a legal file name still gives a picture
    // directly inside the image folder.
    juce::StringArray odd;
    // The service gets the format name as it is; only the file name is made legal.
    EXPECT_EQ (decodeForm (requests[1], odd)["format"], "../Odd:Format");
    // The recursive count includes folders, so it fails if the "/" in the format made a subfolder
    // or the "../" led a picture out of the folder.
    EXPECT_EQ (thumbnailsFolder().findChildFiles (juce::File::findFilesAndDirectories, true).size(), 2);
    EXPECT_TRUE (thumbnailsFolder().getChildFile (juce::File::createLegalFileName ("../Odd:Format") + "-"
                                                  + textHash ("Odd Format") + ".jpg")
                     .existsAsFile());
}

TEST_F (ImageClientTest, TypesWithAPictureAreNotRequested)
{
    const auto kept = expectedImageFile ("VST3", "Kept");
    // Text instead of a JPEG shows that an existing file is enough to skip a type, whatever it
    // contains.
    ASSERT_TRUE (kept.replaceWithText ("earlier picture"));
    serve ("shared.jpg", servedJpeg);
    // "Kept" has a working reply too, so a wrongly sent request would replace the text and be
    // noticed.
    setReplies ({ { "Kept", linkReply ("shared.jpg"), false }, { "Shared", linkReply ("shared.jpg"), false } });

    // Two types of one format and descriptive name share one picture.
    runClient ({ makeType ("VST3", "Kept", 1), makeType ("VST3", "Shared", 2), makeType ("VST3", "Shared", 3) });

    const auto requests = posts();
    ASSERT_EQ (requests.size(), 1);
    juce::StringArray names;
    EXPECT_EQ (decodeForm (requests[0], names)["pluginDescription"], "Shared");
    EXPECT_EQ (kept.loadFileAsString(), "earlier picture");
    EXPECT_TRUE (expectedImageFile ("VST3", "Shared").existsAsFile());
}

TEST_F (ImageClientTest, OnlyADecodableJpegFromTheServiceHostIsKept)
{
    auto oversized = servedJpeg;
    // The data still begins with a whole JPEG that a decoder could accept, so size alone has to
    // rule it out: it is over the limit by the length of that JPEG.
    oversized.append (juce::MemoryBlock (thumbnailDbAccess::maxDownloadBytes, true).getData(), thumbnailDbAccess::maxDownloadBytes);

    serve ("leading.jpg", servedJpeg);
    serve ("empty.jpg", {});
    // 23 is the length of the text without its terminating zero.
    serve ("text.jpg", juce::MemoryBlock ("<html>no picture</html>", 23));
    serve ("oversized.jpg", oversized);
    // A real JPEG, small in bytes, so its width of 2100 pixels is what has to get it refused.
    serve ("wide.jpg", makeJpeg (2100, 8));
    serve ("elsewhere.jpg", servedJpeg);
    serve ("unlinked.jpg", servedJpeg);

    // Two flags tell a link that was never followed from a download that was thrown away.
    struct Row
    {
        const char* name;
        juce::String reply;
        const char* file; // the path the reply links to
        bool fetched;
        bool kept;
    };

    const std::vector<Row> rows {
        { "Leading Text", "<!-- cache note -->\n" + linkReply ("leading.jpg"), "leading.jpg", true, true },
        { "Empty Picture", linkReply ("empty.jpg"), "empty.jpg", true, false },
        { "Not A Picture", linkReply ("text.jpg"), "text.jpg", true, false },
        { "Oversized Download", linkReply ("oversized.jpg"), "oversized.jpg", true, false },
        { "Oversized Frame", linkReply ("wide.jpg"), "wide.jpg", true, false },
        { "Other Host", "{\"imgLink\": \"https://127.0.0.1:{port}/files/elsewhere.jpg\"}", "elsewhere.jpg", false, false },
        { "Empty Reply", "", "", false, false },
        { "No Link", "{\"image\": \"https://localhost:{port}/files/unlinked.jpg\"}", "unlinked.jpg", false, false },
    };

    std::vector<std::tuple<juce::String, juce::String, bool>> replies;
    std::vector<juce::PluginDescription> types;

    for (const auto& row : rows)
    {
        replies.emplace_back (row.name, row.reply, false);
        // The size is taken before the push, so the uids run from 1 to 8.
        types.push_back (makeType ("VST3", row.name, (int) types.size() + 1));
    }

    setReplies (replies);
    runClient (types);

    // One request per row shows that a bad reply or picture does not end the run for the types
    // after it.
    EXPECT_EQ (posts().size(), (int) rows.size());
    const auto fetchedPaths = gets();

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (fetchedPaths.contains ("/files/" + juce::String (row.file)), row.fetched);
        EXPECT_EQ (expectedImageFile ("VST3", row.name).existsAsFile(), row.kept);
    }

    // Nothing half-written stays behind.
    EXPECT_EQ (thumbnailsFolder().findChildFiles (juce::File::findFilesAndDirectories, true).size(), 1);
}

TEST_F (ImageClientTest, StoppingEndsTheRunBeforeTheNextRequest)
{
    serve ("picture.jpg", servedJpeg);
    setReplies ({ { "First", linkReply ("picture.jpg"), true },
                  { "Second", linkReply ("picture.jpg"), false },
                  { "Third", linkReply ("picture.jpg"), false } });

    thumbnailDbAccess client;
    startClient (client, { makeType ("VST3", "First", 1), makeType ("VST3", "Second", 2), makeType ("VST3", "Third", 3) });

    // The server holds its answer to the first request until released.
    for (int i = 0; i < 2000 && posts().isEmpty(); ++i)
        juce::Thread::sleep (10);

    // The wait above gives up after 2000 sleeps of 10 ms, about 20 s, and a timeout then fails
    // here. It also shows that no second request goes out while the first is unanswered.
    ASSERT_EQ (posts().size(), 1);

    // The stop must be signalled before the reply is let go. The other way round, the client could
    // fetch the picture or ask for "Second" before it saw the signal.
    client.signalThreadShouldExit();
    release();
    ASSERT_TRUE (client.waitForThreadToExit (60000));

    EXPECT_EQ (posts().size(), 1);
    // The held reply carried a working link, so an empty log shows that the stop also prevents the
    // download.
    EXPECT_TRUE (gets().isEmpty());
    EXPECT_TRUE (thumbnailsFolder().findChildFiles (juce::File::findFilesAndDirectories, true).isEmpty());
}

TEST_F (ImageClientTest, NothingIsSentWithoutAUsableTrustedEndpoint)
{
    serve ("picture.jpg", servedJpeg);
    setReplies ({ { "Any", linkReply ("picture.jpg"), false } });
    const auto caFile = certificateFolder.getChildFile ("cert.pem").getFullPathName();

    struct Row
    {
        const char* what;
        juce::String endpoint;
        juce::String caFile;
    };

    // Each row spoils one setting and keeps the other good, so a failure points to a single cause.
    // The last one removes the CA file, leaving the self-signed certificate without anything to
    // vouch for it.
    const std::vector<Row> rows {
        { "no endpoint set", {}, caFile },
        { "endpoint only blanks", "   ", caFile },
        { "endpoint with a path", "localhost:" + port + "/other", caFile },
        { "endpoint with user information", "user@localhost:" + port, caFile },
        { "endpoint with a scheme", "http://localhost:" + port, caFile },
        { "certificate not trusted", "localhost:" + port, {} },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        // Both keys are written for each row, so nothing is left over from SetUp or the row
        // before.
        setOrRemove (thumbnailDbAccess::endpointSettingKey, row.endpoint);
        setOrRemove (thumbnailDbAccess::caFileSettingKey, row.caFile);

        runClient ({ makeType ("VST3", "Any", 1) });

        // The server and its log last for the whole test, so a request sent in one row also fails
        // the rows after it; the first row reported is the one to look at.
        EXPECT_TRUE (posts().isEmpty());
        EXPECT_FALSE (expectedImageFile ("VST3", "Any").existsAsFile());
    }
}
