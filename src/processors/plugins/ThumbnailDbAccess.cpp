#include "processors/plugins/ThumbnailDbAccess.h"

#include "storage/AppSettings.h"

#include <curl/curl.h>

#include <memory>

namespace
{
constexpr long connectTimeoutSeconds = 10;
constexpr long transferTimeoutSeconds = 30;

// Menu pictures are small; a larger frame is refused before decoding so that a
// short file cannot ask for an image buffer of gigabytes.
constexpr int maxPictureSide = 2048;

// Replies are flat objects; deeper nesting is refused before parsing so that a
// reply cannot exhaust the thread's stack in the recursive parser.
constexpr int maxJsonNesting = 32;

struct Origin
{
    juce::String host;
    int port = 0;

    bool operator== (const Origin& other) const { return host == other.host && port == other.port; }
    bool operator!= (const Origin& other) const { return ! operator== (other); }
};

// Splits an address with curl's own parser (the one that will fetch it), so the
// host compared here is the host that would be contacted. Only https counts.
bool getHttpsOrigin (const juce::String& address, Origin& origin)
{
    std::unique_ptr<CURLU, decltype (&curl_url_cleanup)> url (curl_url(), curl_url_cleanup);

    if (url == nullptr || curl_url_set (url.get(), CURLUPART_URL, address.toRawUTF8(), 0) != CURLUE_OK)
        return false;

    auto getPart = [&url] (CURLUPart part, unsigned int flags, juce::String& result)
    {
        char* text = nullptr;

        if (curl_url_get (url.get(), part, &text, flags) != CURLUE_OK || text == nullptr)
            return false;

        result = juce::String::fromUTF8 (text);
        curl_free (text);
        return true;
    };

    juce::String scheme, host, port;

    if (! getPart (CURLUPART_SCHEME, 0, scheme) || ! scheme.equalsIgnoreCase ("https")
        || ! getPart (CURLUPART_HOST, 0, host) || host.isEmpty()
        || ! getPart (CURLUPART_PORT, CURLU_DEFAULT_PORT, port))
        return false;

    origin.host = host.toLowerCase();
    origin.port = port.getIntValue();
    return origin.port > 0;
}

// The endpoint on the user's chosen host; empty while no host is set or the
// setting holds more than a host name and an optional port.
juce::String getEndpointAddress()
{
    const auto host = settings::getString (thumbnailDbAccess::endpointSettingKey, {}).trim();

    if (host.isEmpty()
        || ! host.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.-:[]"))
        return {};

    return "https://" + host + thumbnailDbAccess::endpointPath;
}

struct Transfer
{
    juce::Thread& thread;
    juce::MemoryBlock data;
};

size_t appendReceived (char* bytes, size_t size, size_t count, void* user)
{
    auto& transfer = *static_cast<Transfer*> (user);
    const auto length = size * count;

    // Answering with a different count makes curl abandon the transfer.
    if (transfer.data.getSize() + length > thumbnailDbAccess::maxDownloadBytes)
        return 0;

    transfer.data.append (bytes, length);
    return length;
}

int abandonWhenStopping (void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    return static_cast<Transfer*> (user)->thread.threadShouldExit() ? 1 : 0;
}

// One HTTPS exchange with the certificate checked, no redirects, bounded in time
// and size, and abandoned when the thread is asked to stop. Posts postBody when
// it is given, else gets. True only for a complete answer with status 200.
bool fetch (juce::Thread& thread,
            const juce::String& address,
            const juce::String* postBody,
            const juce::String& caFile,
            juce::MemoryBlock& result)
{
    std::unique_ptr<CURL, decltype (&curl_easy_cleanup)> curl (curl_easy_init(), curl_easy_cleanup);

    if (curl == nullptr)
        return false;

    auto* handle = curl.get();
    Transfer transfer { thread, {} };

    curl_easy_setopt (handle, CURLOPT_URL, address.toRawUTF8());
    curl_easy_setopt (handle, CURLOPT_PROTOCOLS_STR, "https");
    curl_easy_setopt (handle, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt (handle, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt (handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt (handle, CURLOPT_SSL_VERIFYHOST, 2L);

    if (caFile.isNotEmpty())
        curl_easy_setopt (handle, CURLOPT_CAINFO, caFile.toRawUTF8());

    curl_easy_setopt (handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt (handle, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds);
    curl_easy_setopt (handle, CURLOPT_TIMEOUT, transferTimeoutSeconds);
    curl_easy_setopt (handle, CURLOPT_MAXFILESIZE_LARGE, (curl_off_t) thumbnailDbAccess::maxDownloadBytes);
    curl_easy_setopt (handle, CURLOPT_WRITEFUNCTION, appendReceived);
    curl_easy_setopt (handle, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt (handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt (handle, CURLOPT_XFERINFOFUNCTION, abandonWhenStopping);
    curl_easy_setopt (handle, CURLOPT_XFERINFODATA, &transfer);
    curl_easy_setopt (handle, CURLOPT_USERAGENT, "Kestrum");

    const juce::String body = postBody != nullptr ? *postBody : juce::String();

    if (postBody != nullptr)
    {
        curl_easy_setopt (handle, CURLOPT_POSTFIELDSIZE, (long) body.getNumBytesAsUTF8());
        curl_easy_setopt (handle, CURLOPT_POSTFIELDS, body.toRawUTF8());
    }

    if (curl_easy_perform (handle) != CURLE_OK)
        return false;

    long status = 0;
    curl_easy_getinfo (handle, CURLINFO_RESPONSE_CODE, &status);

    if (status != 200)
        return false;

    result = std::move (transfer.data);
    return true;
}

juce::String escapeParameter (const juce::String& value)
{
    return juce::URL::addEscapeChars (value, true, false);
}

juce::String createRequestBody (const juce::PluginDescription& type)
{
    return "action=getImage"
           "&format=" + escapeParameter (type.pluginFormatName)
           + "&pluginDescription=" + escapeParameter (type.descriptiveName)
           + "&descriptionHash=" + thumbnailDbAccess::getDescriptionHash (type)
           + "&uid=" + juce::String::toHexString ((juce::uint32) type.deprecatedUid);
}

bool nestingIsShallow (const juce::String& text)
{
    int depth = 0;
    bool inString = false, escaped = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        }
        else if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
        {
            if (++depth > maxJsonNesting)
                return false;
        }
        else if (c == '}' || c == ']')
            --depth;
    }

    return true;
}

// The reply may carry text (notices of the web server) before the object.
juce::String getImageLink (const juce::String& reply)
{
    const auto start = reply.indexOfChar ('{');
    const auto json = start > 0 ? reply.substring (start) : reply;

    if (! nestingIsShallow (json))
        return {};

    juce::var parsed;

    if (juce::JSON::parse (json, parsed).failed() || ! parsed.isObject())
        return {};

    const auto link = parsed.getProperty ("imgLink", {});
    return link.isString() ? link.toString() : juce::String();
}

// Reads the frame size from the first frame header without decoding.
bool hasModestFrameSize (const juce::MemoryBlock& data)
{
    const auto* bytes = static_cast<const juce::uint8*> (data.getData());
    const auto size = data.getSize();

    if (size < 4 || bytes[0] != 0xff || bytes[1] != 0xd8)
        return false;

    size_t pos = 2;

    while (pos + 4 <= size)
    {
        if (bytes[pos] != 0xff)
            return false;

        const auto marker = bytes[pos + 1];

        if (marker == 0xff) // fill byte
        {
            ++pos;
            continue;
        }

        if (marker == 0x01 || (marker >= 0xd0 && marker <= 0xd7)) // no length field
        {
            pos += 2;
            continue;
        }

        if (marker == 0xd9 || marker == 0xda) // end or scan data before any frame header
            return false;

        const size_t length = ((size_t) bytes[pos + 2] << 8) | bytes[pos + 3];

        if (length < 2)
            return false;

        const bool isFrameHeader = marker >= 0xc0 && marker <= 0xcf && marker != 0xc4 && marker != 0xc8 && marker != 0xcc;

        if (isFrameHeader)
        {
            if (pos + 9 > size)
                return false;

            const int height = (bytes[pos + 5] << 8) | bytes[pos + 6];
            const int width = (bytes[pos + 7] << 8) | bytes[pos + 8];
            return width > 0 && height > 0 && width <= maxPictureSide && height <= maxPictureSide;
        }

        pos += 2 + length;
    }

    return false;
}

// Only a picture that the plug-in menu can show is kept.
bool isDecodableJpeg (const juce::MemoryBlock& data)
{
    if (data.isEmpty() || ! hasModestFrameSize (data))
        return false;

    juce::JPEGImageFormat jpeg;
    juce::MemoryInputStream probe (data, false);

    if (! jpeg.canUnderstand (probe))
        return false;

    juce::MemoryInputStream stream (data, false);
    return jpeg.decodeImage (stream).isValid();
}

// The menu never sees a half-written picture: the bytes go to a temporary file
// beside the target, which then replaces it.
void writeWhole (const juce::File& target, const juce::MemoryBlock& data)
{
    juce::TemporaryFile temporary (target);

    {
        juce::FileOutputStream out (temporary.getFile(), 16384);

        if (! out.openedOk())
            return;

        out.write (data.getData(), data.getSize());
        out.flush();

        if (out.getStatus().failed())
            return;
    }

    temporary.overwriteTargetFileWithTemporary();
}
} // namespace

thumbnailDbAccess::thumbnailDbAccess() : juce::Thread ("PluginDbThread")
{
    curl_global_init (CURL_GLOBAL_DEFAULT);
}

thumbnailDbAccess::~thumbnailDbAccess()
{
    signalThreadShouldExit();
    stopThread (2000);
    curl_global_cleanup();
}

void thumbnailDbAccess::setKnownPlugins (const juce::KnownPluginList& list)
{
    // The run reads the list without coordination beyond the list's own lock,
    // so it is only replaced between runs.
    jassert (! isThreadRunning());
    stopThread (1000);

    knownPlugins.clear();

    if (auto xml = list.createXml())
        knownPlugins.recreateFromXml (*xml);
}

juce::String thumbnailDbAccess::getDescriptionHash (const juce::PluginDescription& type)
{
    return juce::String::toHexString ((juce::uint32) type.descriptiveName.hashCode());
}

juce::File thumbnailDbAccess::getImageFile (const juce::PluginDescription& type)
{
    return getSettingsFolderFile ("Thumbnails/"
                                  + juce::File::createLegalFileName (type.pluginFormatName)
                                  + "-" + getDescriptionHash (type) + ".jpg");
}

void thumbnailDbAccess::run()
{
    const auto endpoint = getEndpointAddress();
    Origin endpointOrigin;

    if (endpoint.isEmpty() || ! getHttpsOrigin (endpoint, endpointOrigin))
        return;

    const auto caFile = settings::getString (caFileSettingKey, {}).trim();

    for (int i = 0; i < knownPlugins.getNumTypes(); ++i)
    {
        if (threadShouldExit())
            return;

        const auto types = knownPlugins.getTypes();

        if (i >= types.size())
            return;

        const auto& type = types.getReference (i);
        const auto imageFile = getImageFile (type);

        if (imageFile.existsAsFile())
            continue;

        const auto body = createRequestBody (type);
        juce::MemoryBlock reply;

        if (! fetch (*this, endpoint, &body, caFile, reply) || reply.isEmpty() || threadShouldExit())
            continue;

        const auto link = getImageLink (reply.toString());

        if (! juce::URL::isProbablyAWebsiteURL (link))
            continue;

        if (threadShouldExit())
            return;

        // Pictures come from the service's own host only.
        Origin linkOrigin;

        if (! getHttpsOrigin (link, linkOrigin) || linkOrigin != endpointOrigin)
            continue;

        juce::MemoryBlock picture;

        if (fetch (*this, link, nullptr, caFile, picture) && isDecodableJpeg (picture))
            writeWhole (imageFile, picture);
    }
}
