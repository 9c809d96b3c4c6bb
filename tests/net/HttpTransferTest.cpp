/*
 * Tests the HTTP transfer module directly. The first tests call its pure helpers: the file name
 * taken from a URL, the loopback check and the POST body split. The NetWorld tests start one
 * transfer at a time with g_HttpTransfer.Net_StartRequest, poll until it is idle, and then read
 * what it left: the status cells g_HttpStatusCells, string variables, the target file, the
 * temporary "<name>_tmp" file in the base folder, any reports, and the requests the local server
 * saw. A test must let a transfer go idle (or abort it) before starting the next, since a second
 * start while one runs is refused.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>

#include "NetTestWorld.h"
#include "TestHttpServer.h"
#include "data/FileHelpers.h"
#include "data/TextEncoding.h"
#include "interpreter/GameVariables.h"
#include "picture/GameScreen.h"
#include "platform/PlatHttp.h"
#include "shell/GameIni.h"
#include "shell/GameSystem.h"
#include "shell/ShellGlobals.h"
#include "support/PeakMemory.h"

namespace fs = std::filesystem;

namespace {

// Answers every request with status 200 and the same body. The body is captured by value, so the
// handler stays valid after the caller's string is gone.
TestHttpServer::Handler Serve(const std::string& body) {
    return [body](const TestHttpRequest&) { return Test_Reply(200, body); };
}

// Fills the usual defaults: no waiter, a GET, an empty body and no text conversion. The result
// only says whether the transfer was taken. It is also true for transfers that end at once as
// failed (a refused path, a URL with no file name), and false only when another transfer is busy.
bool Start(const std::string& url, const std::string& local, bool memoryOnly, int32_t result,
           Game_Interpreter* waiter = nullptr, bool post = false, const std::string& body = "", bool convert = false) {
    return g_HttpTransfer.Net_StartRequest(url, local, memoryOnly, result, waiter, post, body, convert);
}

}  // namespace

// ---- pieces of a request ---------------------------------------------------

TEST(NetUrlTest, FileNameComesFromThePathBeforeTheQuery) {
    // Each row pins the exact name returned, odd-looking ones included ("a" gives index.htm while
    // "abc" gives nothing). Any change to the name parser must keep every row. A name of "." or
    // "..", or one made of parts split by a backslash, comes back empty and so cannot leave the
    // folder. A percent-encoded slash is kept as it stands.
    const struct {
        const char* url;
        const char* name;
    } cases[] = {
        {"http://h/data/list.txt?q=a/b.txt", "list.txt"},
        {"http://h/data/", "index.htm"},
        {"http://h/data/?x=1", "index.htm"},
        {"http://host", "host"},
        {"", "index.htm"},
        {"a", "index.htm"},
        {"abc", ""},
        {"/abc", ""},  // the first character is never a separator
        {"http://h/..", ""},
        {"http://h/.", ""},
        {"http://h/a\\..\\b", ""},
        {"http://h/a%2F..", "a%2F.."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(Net_FileNameFromUrl(c.url), c.name);
    }
    // Gives the length bound on the name: 255 characters are kept and 256 give an empty name,
    // which means no usable file name.
    EXPECT_EQ(Net_FileNameFromUrl("http://h/" + std::string(255, 'n')), std::string(255, 'n'));
    EXPECT_EQ(Net_FileNameFromUrl("http://h/" + std::string(256, 'n')), "");
}

// The match is case-sensitive and needs a ':' or '/' right after "localhost". So a bare host, an
// IP address or a longer host name that starts with localhost is not loopback, and such requests
// keep the throttle.
TEST(NetUrlTest, OnlyTheFourLocalhostPrefixesAreLoopback) {
    EXPECT_TRUE(Net_IsLoopbackUrl("http://localhost:8080/a"));
    EXPECT_TRUE(Net_IsLoopbackUrl("https://localhost/a"));
    EXPECT_FALSE(Net_IsLoopbackUrl("HTTP://LOCALHOST:80/a"));
    EXPECT_FALSE(Net_IsLoopbackUrl("http://localhost"));
    EXPECT_FALSE(Net_IsLoopbackUrl("http://127.0.0.1:80/a"));
    EXPECT_FALSE(Net_IsLoopbackUrl("http://localhost.example/a"));
}

// The type is the text between the two markers and the body is what follows the end marker; text
// before the opening marker is dropped. Without an end marker the whole text is sent as a form. A
// type holding a line break falls back to the form type, while the body after the marker is still
// what is sent.
TEST(NetUrlTest, PostMarkersChooseTheContentType) {
    const struct {
        const char* body;
        const char* type;
        const char* sent;
    } cases[] = {
        {"<<CONTENT>>text/plain<<CONTENT_END>>a=1&b=2", "text/plain", "a=1&b=2"},
        {"x<<CONTENT>>text/plain<<CONTENT_END>>a=1", "text/plain", "a=1"},
        {"<<CONTENT>>text/plain a=1", "application/x-www-form-urlencoded", "<<CONTENT>>text/plain a=1"},
        {"a=1", "application/x-www-form-urlencoded", "a=1"},
        // A line break would add a header of the script's own.
        {"<<CONTENT>>text/plain\r\nX-Evil: 1<<CONTENT_END>>a=1", "application/x-www-form-urlencoded", "a=1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        std::string type, body;
        Net_SplitPostBody(c.body, &type, &body);
        EXPECT_EQ(type, c.type);
        EXPECT_EQ(body, c.sent);
    }
}

// ---- transfers -------------------------------------------------------------

TEST_F(NetWorld, GetStoresTheFileAndTheTextAndReleasesTheWaiter) {
    TestHttpServer server(Serve("hello"));
    // The slash in the query must not change the file name, which is still list.txt. The target
    // folder is created at start, before any poll, and the waiter is held (waitTransfer 1) until
    // the transfer ends.
    ASSERT_TRUE(Start(server.Url("/data/list.txt?x=/y"), "save/data/", false, StrCode(1), &waiter));
    EXPECT_EQ(waiter.waitTransfer, 1);
    EXPECT_EQ(g_HttpTransfer.targetPath, Base() + "save/data/");
    EXPECT_TRUE(fs::is_directory(Base() + "save/data"));
    ASSERT_TRUE(PollUntilIdle());
    // tempPath is written by the worker thread, so it is read only once polling has found the
    // transfer idle.
    EXPECT_EQ(g_HttpTransfer.tempPath, Base() + "list.txt_tmp");  // the worker's field: read after it ended

    EXPECT_EQ(TempDir::Read(Base() + "save/data/list.txt"), "hello");
    EXPECT_EQ(StrVar(1), "hello");
    EXPECT_EQ(waiter.waitTransfer, 0);
    EXPECT_FALSE(fs::exists(Base() + "list.txt_tmp"));
    // For the 5-byte body both cells 0 and 1 hold 5. Cell 5 holds the end status and
    // lastHttpStatus holds the server's code.
    EXPECT_EQ(g_HttpStatusCells[0], 5);
    EXPECT_EQ(g_HttpStatusCells[1], 5);
    EXPECT_EQ(g_HttpStatusCells[5], NET_STATUS_DONE);
    EXPECT_EQ(g_System.lastHttpStatus, 200);
    EXPECT_TRUE(reports.empty());
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "GET");
    EXPECT_EQ(requests[0].target, "/data/list.txt?x=/y");
    EXPECT_EQ(requests[0].Header("User-Agent"), "Vorn RPG EDITOR");
}

TEST_F(NetWorld, PostSendsTheBodyWithItsType) {
    TestHttpServer server(Serve("ok"));
    // Memory only, so the result goes to string variable 2. The "x" before the opening marker is
    // not part of what the server receives.
    ASSERT_TRUE(Start(server.Url("/form.cgi"), "", true, StrCode(2), nullptr, true,
                      "x<<CONTENT>>text/plain<<CONTENT_END>>a=1&b=2"));
    ASSERT_TRUE(PollUntilIdle());
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].body, "a=1&b=2");
    EXPECT_EQ(requests[0].Header("Content-Type"), "text/plain");
    EXPECT_EQ(StrVar(2), "ok");
    // Memory only: no file anywhere.
    EXPECT_FALSE(fs::exists(Base() + "form.cgi"));
    EXPECT_FALSE(fs::exists(Base() + "form.cgi_tmp"));
}

TEST_F(NetWorld, ResponseTextIsConvertedFromTheGameCodePage) {
    // The flag set in the last argument makes the reply read in the game's code page and stored as
    // the player's text. Without it the raw bytes would land in the variable.
    g_LanguageSetting = 0;  // code page 932
    TestHttpServer server(Serve("\x82\xa0"));
    ASSERT_TRUE(Start(server.Url("/t.txt"), "", true, StrCode(1), nullptr, false, "", true));
    ASSERT_TRUE(PollUntilIdle());
    EXPECT_EQ(StrVar(1), "あ");
}

TEST_F(NetWorld, NotFoundFailsSilentlyWithItsCode) {
    TestHttpServer server([](const TestHttpRequest&) { return Test_Reply(404, "gone"); });
    StrVar(1);
    // A 404 raises no report. The code stays in lastHttpStatus, cells 0 and 1 go to -1, the
    // variable stays empty and no file or temporary file is left.
    ASSERT_TRUE(Start(server.Url("/missing.txt"), "", false, StrCode(1), &waiter));
    ASSERT_TRUE(PollUntilIdle());
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(g_System.lastHttpStatus, 404);
    EXPECT_EQ(g_HttpStatusCells[0], -1);
    EXPECT_EQ(g_HttpStatusCells[1], -1);
    EXPECT_EQ(g_HttpStatusCells[5], NET_STATUS_FAILED);
    EXPECT_EQ(waiter.waitTransfer, 0);
    EXPECT_EQ(StrVar(1), "");
    EXPECT_FALSE(fs::exists(Base() + "missing.txt"));
    EXPECT_FALSE(fs::exists(Base() + "missing.txt_tmp"));
}

TEST_F(NetWorld, BodyWithoutLengthShowsAnUnknownTotalAndCompletes) {
    // The third argument of Test_Reply turns off the length header. The total in cell 1 is then
    // -1, and the body is read until the server closes.
    TestHttpServer server([](const TestHttpRequest&) { return Test_Reply(200, "no length here", false); });
    ASSERT_TRUE(Start(server.Url("/n.txt"), "", false, StrCode(1)));
    ASSERT_TRUE(PollUntilIdle());
    EXPECT_EQ(g_HttpStatusCells[1], -1);
    EXPECT_EQ(g_HttpStatusCells[5], NET_STATUS_DONE);
    EXPECT_EQ(g_HttpStatusCells[4], 0);  // never estimated
    EXPECT_EQ(StrVar(1), "no length here");
    EXPECT_EQ(TempDir::Read(Base() + "n.txt"), "no length here");
}

TEST_F(NetWorld, BodyLongerThanAnnouncedIsCutAtTheAnnouncedLength) {
    TestHttpServer server([](const TestHttpRequest&) {
        TestHttpReply r;
        // The server sends ten bytes after announcing three; only "abc" is kept and cell 0 counts
        // 3.
        r.raw = "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 3\r\n\r\nabcdefghij";
        return r;
    });
    ASSERT_TRUE(Start(server.Url("/l.txt"), "", true, StrCode(1)));
    ASSERT_TRUE(PollUntilIdle());
    EXPECT_EQ(StrVar(1), "abc");
    EXPECT_EQ(g_HttpStatusCells[0], 3);
}

// A body held in memory (a text is wanted) never passes the cap, announced or
// not; a download that goes only to its file takes the length it announces,
// up to what the 32-bit length field holds.
TEST_F(NetWorld, TheCapHoldsForBodiesInMemoryAndADownloadTakesItsAnnouncedLength) {
    // A cap of 1,000 bytes against a 5,000-byte body. Only the download with no text takes the
    // announced 5000. 2147483648 is 2^31, one past the largest signed 32-bit value, so it fails
    // even with no text wanted.
    Net_SetBodyCap(1000);
    const struct Case {
        const char* name;
        const char* length;  // the Content-Length header's value, or null for none
        int32_t result;      // the text's string variable, 0 for none
        bool done;
    } cases[] = {
        {"no length, text wanted", nullptr, StrCode(1), false},
        {"announced, text wanted", "5000", StrCode(1), false},
        {"announced, download only", "5000", 0, true},
        {"announced past the length field, download only", "2147483648", 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        const std::string header = c.length ? std::string("Content-Length: ") + c.length + "\r\n" : std::string();
        TestHttpServer server([header](const TestHttpRequest&) {
            TestHttpReply r;
            r.raw = "HTTP/1.1 200 OK\r\nConnection: close\r\n" + header + "\r\n" + std::string(5000, 'x');
            return r;
        });
        ASSERT_TRUE(Start(server.Url("/big.bin"), "", false, c.result, &waiter));
        ASSERT_TRUE(PollUntilIdle());
        EXPECT_EQ(waiter.waitTransfer, 0);
        EXPECT_FALSE(fs::exists(Base() + "big.bin_tmp"));
        if (c.done) {
            EXPECT_EQ(g_HttpStatusCells[5], NET_STATUS_DONE);
            EXPECT_TRUE(reports.empty());
            EXPECT_EQ(g_HttpStatusCells[1], 5000);
            EXPECT_EQ(TempDir::Read(Base() + "big.bin"), std::string(5000, 'x'));
            // Removed so that the next case, which expects no big.bin, starts from an empty
            // folder.
            fs::remove(Base() + "big.bin");
            continue;
        }
        EXPECT_EQ(g_HttpStatusCells[5], NET_STATUS_FAILED);
        ASSERT_EQ(reports.size(), 1u);
        // The same "download cut short" report is used whether the cap or the length field stopped
        // the transfer.
        EXPECT_EQ(reports[0][0], "ファイル big.bin のダウンロードが途中中断されてしまいました");
        EXPECT_FALSE(fs::exists(Base() + "big.bin"));
        EXPECT_EQ(StrVar(1), "");
    }
}

// An announced length is the body's length, whatever the body goes to: one
// that is no number, is negative or is past what the transfer may take fails
// the transfer (the server's 1,000 bytes land nowhere), and so does a body
// that ends short of it when the server closes.
TEST_F(NetWorld, AnnouncedLengthMustBeANumberThatFitsAndTheBodyMustFillIt) {
    // Every length case runs against all three destinations, 18 transfers in all. 2^63 is one past
    // the largest signed 64-bit value and 2^64 - 1 is the largest unsigned one; both must fail
    // like a non-number.
    const struct Case {
        const char* name;
        const char* length;
        bool done;
    } cases[] = {
        {"2^64 - 1", "18446744073709551615", false},
        {"2^63", "9223372036854775808", false},
        {"no number", "abc", false},
        {"negative", "-5", false},
        {"longer than the body", "1001", false},
        {"the body's length", "1000", true},
    };
    const struct Destination {
        const char* name;
        bool memoryOnly;
        int32_t result;
    } destinations[] = {
        {"file only", false, 0},
        {"file and text", false, StrCode(1)},
        {"text only", true, StrCode(1)},
    };
    const std::string body(1000, 'b');
    for (const Case& c : cases) {
        for (const Destination& d : destinations) {
            SCOPED_TRACE(std::string(c.name) + ", " + d.name);
            reports.clear();
            // Each run starts with no landed file and with the variable set to "before". A failed
            // transfer must leave that text as it was, and must not clear it.
            fs::remove(Base() + "dl/b.bin");
            g_Variables.WriteString(StrCode(1), nullptr, "before");
            const std::string raw =
                std::string("HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: ") + c.length + "\r\n\r\n" + body;
            TestHttpServer server([raw](const TestHttpRequest&) {
                TestHttpReply r;
                r.raw = raw;
                return r;
            });
            ASSERT_TRUE(Start(server.Url("/dl/b.bin"), "dl/", d.memoryOnly, d.result, &waiter));
            ASSERT_TRUE(PollUntilIdle());
            EXPECT_EQ(waiter.waitTransfer, 0);
            EXPECT_FALSE(fs::exists(Base() + "b.bin_tmp"));
            if (c.done) {
                EXPECT_EQ(g_HttpStatusCells[5], NET_STATUS_DONE);
                EXPECT_EQ(g_HttpStatusCells[0], 1000);
                EXPECT_TRUE(reports.empty());
                if (d.result != 0) {
                    EXPECT_EQ(StrVar(1), body);
                }
                if (!d.memoryOnly) {
                    EXPECT_EQ(TempDir::Read(Base() + "dl/b.bin"), body);
                }
                continue;
            }
            EXPECT_EQ(g_HttpStatusCells[5], NET_STATUS_FAILED);
            EXPECT_FALSE(fs::exists(Base() + "dl/b.bin"));
            if (d.result != 0) {
                EXPECT_EQ(StrVar(1), "before");
            }
        }
    }
}

// Bodies without an announced length stop at the cap too: chunked or plain,
// on disk as in memory, and nothing is left of the file.
TEST_F(NetWorld, ChunkedBodiesAndDownloadsStopAtTheCap) {
    // Ten chunks of 0x1f4 (500) bytes make 5,000 bytes, and the plain reply has 5,000 bytes with
    // no length. Both pass the 1,000-byte cap whether the body goes to memory or to a file, unlike
    // an announced length on a download.
    Net_SetBodyCap(1000);
    std::string chunked = "HTTP/1.1 200 OK\r\nConnection: close\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 10; ++i) chunked += "1f4\r\n" + std::string(500, 'c') + "\r\n";
    chunked += "0\r\n\r\n";
    const std::string plain = "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + std::string(5000, 'p');
    struct Case {
        const char* name;
        std::string raw;
        bool memoryOnly;
        int32_t result;
    } cases[] = {
        {"chunked, in memory", chunked, true, StrCode(1)},
        {"chunked, download", chunked, false, 0},
        {"plain, download without a text", plain, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        const std::string raw = c.raw;
        TestHttpServer server([raw](const TestHttpRequest&) {
            TestHttpReply r;
            r.raw = raw;
            return r;
        });
        ASSERT_TRUE(Start(server.Url("/big.bin"), "", c.memoryOnly, c.result));
        ASSERT_TRUE(PollUntilIdle());
        EXPECT_EQ(g_HttpStatusCells[5], NET_STATUS_FAILED);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0][0], "ファイル big.bin のダウンロードが途中中断されてしまいました");
        EXPECT_FALSE(fs::exists(Base() + "big.bin"));
        EXPECT_FALSE(fs::exists(Base() + "big.bin_tmp"));
    }
}

// A download goes to its temporary file as it comes: the player never holds
// the whole body. A compressed body is kept as sent (nothing asks the server
// for one, and nothing inflates it).
TEST_F(NetWorld, DownloadsStreamToTheFileAndAreNeverHeldWhole) {
    // The 4 MiB reply is built once and shared, so the handler does not hold a second copy of it.
    // The peak may exceed the body by less than 2 MiB. A player holding the whole body beside the
    // server's copy would pass that bound.
    const std::string body(4 << 20, 'd');
    const auto reply = std::make_shared<const TestHttpReply>(Test_Reply(200, body));
    TestHttpServer server([reply](const TestHttpRequest&) { return *reply; });
    PeakMemory_Start();
    ASSERT_TRUE(Start(server.Url("/d.bin"), "", false, 0));
    ASSERT_TRUE(PollUntilIdle());
    const int64_t peak = PeakMemory_Stop();
    EXPECT_EQ(g_HttpStatusCells[5], NET_STATUS_DONE);
    EXPECT_EQ(fs::file_size(Base() + "d.bin"), body.size());
    // The server's own copy of its reply is counted; a second copy is not there.
    if (PeakMemory_Counted()) {
        EXPECT_LT(peak, static_cast<int64_t>(body.size()) + (int64_t{2} << 20)) << "peak " << (peak >> 20) << " MiB";
    }

    // Twenty bytes are served as a gzip-encoded body. The file must hold those same bytes, and the
    // request must carry no Accept-Encoding header.
    const std::string gzip("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03\x03\x00\x00\x00\x00\x00\x00\x00\x00\x00", 20);
    TestHttpServer zipped([gzip](const TestHttpRequest&) { return Test_Reply(200, gzip, true, "Content-Encoding: gzip\r\n"); });
    ASSERT_TRUE(Start(zipped.Url("/z.gz"), "", false, 0));
    ASSERT_TRUE(PollUntilIdle());
    EXPECT_EQ(TempDir::Read(Base() + "z.gz"), gzip);
    EXPECT_EQ(zipped.Requests().at(0).Header("Accept-Encoding"), "");
}

// With "ab", a zero byte and "cd" served, the string variable stops at the zero byte ("ab") while
// the file keeps all five bytes.
TEST_F(NetWorld, ZeroByteEndsTheTextButNotTheFile) {
    TestHttpServer server(Serve(std::string("ab\0cd", 5)));
    ASSERT_TRUE(Start(server.Url("/z.bin"), "", false, StrCode(1)));
    ASSERT_TRUE(PollUntilIdle());
    EXPECT_EQ(StrVar(1), "ab");
    EXPECT_EQ(TempDir::Read(Base() + "z.bin"), std::string("ab\0cd", 5));
}

TEST_F(NetWorld, StalledServerFailsAfterTheLowSpeedTime) {
    // The server sends 2 of 100 announced bytes, then stalls for 20 seconds. The poll gives up
    // after 15 seconds, so the transfer must fail on its own low-speed limit before the stall
    // ends.
    Net_SetTimeouts(2, 1);
    TestHttpServer server([](const TestHttpRequest&) {
        TestHttpReply r;
        r.raw = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nab";
        r.stallMs = 20000;
        return r;
    });
    ASSERT_TRUE(Start(server.Url("/s.txt"), "", false, StrCode(1), &waiter));
    ASSERT_TRUE(PollUntilIdle(15000));
    EXPECT_EQ(g_HttpStatusCells[5], NET_STATUS_FAILED);
    EXPECT_EQ(waiter.waitTransfer, 0);
    EXPECT_FALSE(fs::exists(Base() + "s.txt_tmp"));
    EXPECT_FALSE(fs::exists(Base() + "s.txt"));
}

TEST_F(NetWorld, AbortStopsTheWorkerAndLeavesTheTargetAlone) {
    dir.Write("keep/a.txt", "old");
    TestHttpServer server([](const TestHttpRequest&) {
        TestHttpReply r;
        r.raw = "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\npartial";
        r.stallMs = 20000;
        return r;
    });
    ASSERT_TRUE(Start(server.Url("/a.txt"), "keep/", false, StrCode(1), &waiter));
    // Waits up to 2,000 × 5 ms (10 seconds) until the seven bytes of "partial" have arrived. By
    // then they sit in the temporary file.
    for (int i = 0; i < 2000 && g_HttpTransfer.bytesReceived.load() != 7; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(g_HttpTransfer.bytesReceived.load(), 7);
    EXPECT_TRUE(fs::exists(Base() + "a.txt_tmp"));

    const auto before = std::chrono::steady_clock::now();
    // Abort must return within 5 seconds even though the server stalls for 20. It resets status
    // cell 5 to -1, lets the waiter go, deletes the temporary file and leaves the old target
    // untouched. A poll afterwards reports nothing and stores no text.
    Net_AbortRequest();
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_FALSE(Net_IsBusy());
    EXPECT_EQ(g_HttpStatusCells[5], -1);  // at once, before any poll
    EXPECT_EQ(waiter.waitTransfer, 0);
    EXPECT_FALSE(fs::exists(Base() + "a.txt_tmp"));
    EXPECT_EQ(TempDir::Read(Base() + "keep/a.txt"), "old");
    Net_PollRequest();
    EXPECT_TRUE(reports.empty());
    EXPECT_EQ(StrVar(1), "");
    // Must do nothing, since no transfer is left.
    Net_AbortRequest();  // a second abort finds nothing

    // A new request is accepted at once.
    TestHttpServer next(Serve("new"));
    ASSERT_TRUE(Start(next.Url("/b.txt"), "", true, StrCode(1)));
    ASSERT_TRUE(PollUntilIdle());
    EXPECT_EQ(StrVar(1), "new");
}

TEST_F(NetWorld, SecondRequestWhileBusyIsRefusedAndChangesNothing) {
    TestHttpServer server([](const TestHttpRequest&) {
        TestHttpReply r = Test_Reply(200, "x");
        // The 300 ms stall keeps the first transfer busy while the second start is tried.
        r.stallMs = 300;
        return r;
    });
    Game_Interpreter other;
    ASSERT_TRUE(Start(server.Url("/one.txt"), "", true, StrCode(1), &waiter));
    // Refused without side effects: the other waiter is not held, url still names the first
    // request, and variable 2 stays empty.
    EXPECT_FALSE(Start(server.Url("/two.txt"), "", true, StrCode(2), &other));
    EXPECT_EQ(other.waitTransfer, 0);
    EXPECT_EQ(g_HttpTransfer.url, server.Url("/one.txt"));
    ASSERT_TRUE(PollUntilIdle());
    EXPECT_EQ(StrVar(1), "x");
    EXPECT_EQ(StrVar(2), "");
}

TEST_F(NetWorld, ThrottlePausesStartAndEndByTheRequestHistory) {
    TestHttpServer server(Serve("t"));
    // Seven requests in the same second: the start pauses grow as the history fills.
    const int startPause[] = {0, 200, 400, 400, 1400, 2400, 3400};
    const int endPause[] = {900, 1000, 1100, 1100, 1400, 1800, 2300};
    for (int k = 0; k < 7; ++k) {
        SCOPED_TRACE(k);
        ClearPauses();
        ASSERT_TRUE(Start(server.Url("/t.txt"), "", true, StrCode(1)));
        EXPECT_EQ(MainPauses(), startPause[k]);
        ASSERT_TRUE(PollUntilIdle());
        EXPECT_EQ(WorkerPauses(), 500 + endPause[k]);  // 500 before the first read
    }
    // Exactly 30 seconds after the newest still counts; 31 does not.
    Net_InitState();
    ASSERT_TRUE(Start(server.Url("/t.txt"), "", true, StrCode(1)));
    ASSERT_TRUE(PollUntilIdle());
    g_Screen.playSeconds += 30;
    ClearPauses();
    ASSERT_TRUE(Start(server.Url("/t.txt"), "", true, StrCode(1)));
    EXPECT_EQ(MainPauses(), 200);
    ASSERT_TRUE(PollUntilIdle());
    g_Screen.playSeconds += 31;
    ClearPauses();
    ASSERT_TRUE(Start(server.Url("/t.txt"), "", true, StrCode(1)));
    EXPECT_EQ(MainPauses(), 0);
    ASSERT_TRUE(PollUntilIdle());
}

TEST_F(NetWorld, NamedProxyCarriesTheRequestAndLoopbackSkipsTheThrottle) {
    TestHttpServer proxy(Serve("via proxy"));
    // The proxy is the test server itself, so the request it receives carries the full URL as its
    // target.
    g_Proxy = "127.0.0.1";
    g_ProxyPort = std::to_string(proxy.Port());
    // A recent request time that would pause a throttled start. The loopback URL must ignore it
    // and leave the history as it was.
    g_HttpTransfer.requestTimes[1] = g_Screen.playSeconds;  // would pause a throttled start
    ASSERT_TRUE(Start("http://localhost/dir/p.txt", "", true, StrCode(1)));
    EXPECT_EQ(MainPauses(), 0);
    ASSERT_TRUE(PollUntilIdle());
    EXPECT_EQ(WorkerPauses(), 500);
    EXPECT_EQ(StrVar(1), "via proxy");
    EXPECT_EQ(g_HttpTransfer.requestTimes[0], -100);  // the history did not move
    const auto requests = proxy.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].target, "http://localhost/dir/p.txt");
}

TEST_F(NetWorld, ProxyTextWithLineBreakFailsTheTransfer) {
    TestHttpServer server(Serve("x"));
    // With a line break in the proxy text, the transfer fails before any request reaches the port,
    // which belongs to the server.
    g_Proxy = "127.0.0.1\r\nX: y";
    g_ProxyPort = std::to_string(server.Port());
    ASSERT_TRUE(Start(server.Url("/x.txt"), "", true, StrCode(1)));
    ASSERT_TRUE(PollUntilIdle());
    EXPECT_EQ(g_HttpStatusCells[5], NET_STATUS_FAILED);
    EXPECT_TRUE(server.Requests().empty());
}

TEST_F(NetWorld, HttpsIsTrustedOnlyThroughTheCaSetting) {
    TestCertificate cert;
    const std::string caFile = dir.Write("ca.pem", cert.certPem);
    TestHttpServer server(Serve("secret"), &cert);

    // The server's certificate is trusted by nothing until its CA file is set, so the first HTTPS
    // transfer fails and stores no text.
    ASSERT_TRUE(Start(server.Url("/s.txt"), "", true, StrCode(1)));
    ASSERT_TRUE(PollUntilIdle());
    EXPECT_EQ(g_HttpStatusCells[5], NET_STATUS_FAILED);
    EXPECT_EQ(StrVar(1), "");

    Plat_HttpSetCaFile(caFile);
    ASSERT_TRUE(Start(server.Url("/s.txt"), "", true, StrCode(1)));
    ASSERT_TRUE(PollUntilIdle());
    EXPECT_EQ(g_HttpStatusCells[5], NET_STATUS_DONE);
    EXPECT_EQ(StrVar(1), "secret");
}

TEST_F(NetWorld, LocalPathsOutsideTheFolderAreRefused) {
    // Each path is refused at start: an absolute path, a parent step, and a parent step reached
    // through a backslash. The start still returns true, but the transfer ends at once as failed
    // and is not busy. The report, with its message at index 1, is shown only in test play.
    for (const char* local : {"C:/x/", "../x/", "a/../b/", "sub/..\\up/"}) {
        for (int testPlay : {0, 1}) {
            SCOPED_TRACE(std::string(local) + (testPlay ? " test play" : ""));
            g_TestPlay = testPlay;
            reports.clear();
            EXPECT_TRUE(Start("http://127.0.0.1:1/f.txt", local, false, StrCode(1), &waiter));
            EXPECT_FALSE(Net_IsBusy());
            EXPECT_EQ(waiter.waitTransfer, 0);
            EXPECT_EQ(g_HttpTransfer.status.load(), NET_STATUS_FAILED);
            EXPECT_EQ(reports.size(), testPlay ? 1u : 0u);
            if (testPlay && !reports.empty()) {
                ASSERT_EQ(reports[0].size(), 3u);
                EXPECT_EQ(reports[0][1], "エラー：ゲームフォルダ外部にはファイル出力/読込はできません([./]も使えません)");
            }
        }
    }
    // The refused paths must not have created their leading folders either.
    EXPECT_FALSE(fs::exists(Base() + "a"));
    EXPECT_FALSE(fs::exists(Base() + "sub"));
}

TEST_F(NetWorld, UrlWithoutUsableFileNameIsReported) {
    // Each URL yields no file name. After a poll the cells hold -1 (counts and status), unlike the
    // zeros of no transfer at all.
    for (const char* url : {"abc", "http://127.0.0.1:1/..", "http://127.0.0.1:1/a\\b"}) {
        SCOPED_TRACE(url);
        reports.clear();
        EXPECT_TRUE(Start(url, "", false, StrCode(1), &waiter));
        EXPECT_FALSE(Net_IsBusy());
        EXPECT_EQ(waiter.waitTransfer, 0);
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0][0], "URLにファイル名が指定されていません");
        EXPECT_EQ(reports[0][1], std::string("URL : ") + url);
    }
    Net_PollRequest();
    EXPECT_EQ(g_HttpStatusCells[0], -1);
    EXPECT_EQ(g_HttpStatusCells[1], -1);
    EXPECT_EQ(g_HttpStatusCells[5], -1);
}

TEST_F(NetWorld, ReadOnlyTargetIsReportedAndTheTemporaryFileGoes) {
    const std::string target = dir.Write("ro.txt", "old");
    // The target is made read-only so that placing the download fails. Full permissions are
    // restored at the end so the folder can be removed.
    fs::permissions(target, fs::perms::owner_read | fs::perms::group_read);
    TestHttpServer server(Serve("new"));
    ASSERT_TRUE(Start(server.Url("/x.bin"), "ro.txt", false, StrCode(1)));
    ASSERT_TRUE(PollUntilIdle());
    EXPECT_EQ(g_HttpStatusCells[5], NET_STATUS_FAILED);
    ASSERT_EQ(reports.size(), 1u);
    // The report gives the target relative to the program folder.
    EXPECT_EQ(reports[0][1], "ro.txt");  // the reporter cuts the program folder
    EXPECT_EQ(TempDir::Read(target), "old");
    EXPECT_FALSE(fs::exists(Base() + "x.bin_tmp"));
    fs::permissions(target, fs::perms::owner_all);
}

TEST_F(NetWorld, LinkedFolderCannotCarryADownloadOutside) {
    TempDir outside;
    // A folder link inside the game folder points outside it. The download must fail and write
    // nothing through the link, nor leave a temporary file.
    fs::create_directory_symlink(outside.Path(), Base() + "link");
    TestHttpServer server(Serve("payload"));
    ASSERT_TRUE(Start(server.Url("/evil.txt"), "link/", false, StrCode(1)));
    ASSERT_TRUE(PollUntilIdle());
    EXPECT_EQ(g_HttpStatusCells[5], NET_STATUS_FAILED);
    EXPECT_FALSE(fs::exists(outside.Path() + "/evil.txt"));
    EXPECT_FALSE(fs::exists(Base() + "evil.txt_tmp"));
}

TEST_F(NetWorld, StagedDownloadIsMergedAtTheNextStart) {
    dir.Write("Data/Map/Map001.mps", "old map");
    TestHttpServer server(Serve("new map"));
    // The download lands in the staging folder and leaves the live map unchanged. Only
    // File_MergeStagedDownloads moves it into place, and it then removes the staging folder.
    ASSERT_TRUE(Start(server.Url("/Map001.mps"), "Data/_NetDownloadData/Map/", false, 0));
    ASSERT_TRUE(PollUntilIdle());
    EXPECT_EQ(TempDir::Read(Base() + "Data/_NetDownloadData/Map/Map001.mps"), "new map");
    EXPECT_EQ(TempDir::Read(Base() + "Data/Map/Map001.mps"), "old map");

    File_MergeStagedDownloads(Base() + "Data");
    EXPECT_EQ(TempDir::Read(Base() + "Data/Map/Map001.mps"), "new map");
    EXPECT_FALSE(fs::exists(Base() + "Data/_NetDownloadData"));
}

TEST_F(NetWorld, NoTransferMeansIdleCellsAndANoOpAbort) {
    // With no transfer ever started, a poll leaves the counts at 0 and the status at -1, and an
    // abort adds no pause.
    Net_PollRequest();
    EXPECT_EQ(g_HttpStatusCells[5], -1);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(g_HttpStatusCells[i], 0);
    Net_AbortRequest();
    EXPECT_EQ(MainPauses(), 0);
}
