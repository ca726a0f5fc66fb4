#pragma once
// The platform's XML request handler: has the request of an XML document
// carried out and gives back the XML reply. The stand-in carries nothing out:
// it records each request in the process and answers with the replies that a
// test scripts, in order; without a scripted reply it fails.
#include <string>
#include <vector>

#include "platform/msg/AdaptersBase.h"

class XMLHandler : public AdaptersBase {
public:
    // Hands the XML request in xml (a record of the message tag tagId) to the
    // handler: 0 with the reply in xml; otherwise non-zero, xml unchanged and
    // the failure's text in errorText. handlerParam, extra and flags are the
    // caller's, handed on as given.
    int handleXMLReq(int handlerParam, int tagId, std::string& xml, std::string& errorText,
                     const std::string& extra, int flags);

    // One request as the handler got it.
    struct Request {
        int handlerParam = 0;
        int tagId = 0;
        std::string xml;
        std::string extra;
        int flags = 0;
    };
    // One scripted answer: result 0 gives reply, another result errorText.
    struct Reply {
        int result = 0;
        std::string reply;
        std::string errorText;
    };
    // Test hooks: the requests so far, the answer of the next request, and
    // forgetting both.
    static std::vector<Request> requests();
    static void scriptReply(Reply reply);
    static void reset();
};
