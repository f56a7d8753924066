/*
 * Asks a device for its File Put offset of one file and reports it. start checks the handlers, and
 * each ask runs one exchange whose request factory builds a GET naming the file. A matching answer
 * reports its offset. An answer about another file repeats the question with one fewer question
 * left. Any exchange failure, whatever its reason, goes straight to onFailure without a repeat.
 */
#include "kelo/services/FilePutOffsetGetter.h"

#include <QDebug>

#include <algorithm>

#include "kelo/services/ExchangeCallbacks.h"

namespace kelo {

FilePutOffsetGetter::FilePutOffsetGetter(std::shared_ptr<vesk::zephon::ControlCentre> controlCentre,
                                         int maxAttempts, std::int64_t firstTimeoutMs, std::int64_t resendTimeoutMs)
    : exchange_(std::move(controlCentre), maxAttempts, firstTimeoutMs, resendTimeoutMs),
      maxAttempts_(std::max(maxAttempts, 1)) {}

void FilePutOffsetGetter::start(const std::function<void(const unsigned int&)>& onSuccess,
                                const std::function<void()>& onFailure, vesk::quorvel::FileId fileId) {
    exchange::requireHandlers(onSuccess, onFailure);
    ask(onSuccess, onFailure, fileId, maxAttempts_);
}

void FilePutOffsetGetter::ask(const std::function<void(const unsigned int&)>& onSuccess,
                              const std::function<void()>& onFailure, vesk::quorvel::FileId fileId,
                              int questionsLeft) {
    // The factory builds a fresh request for every send, each carrying only the mode and file id.
    exchange_.start({[fileId] {
                         auto request = std::make_unique<Command>(vesk::zephon::control::Mode::GET);
                         request->fileId = fileId;
                         return request;
                     },
                     [this, onSuccess, onFailure, fileId, questionsLeft](const Command& answer) {
                         if (answer.fileId == fileId) {
                             onSuccess(answer.offset);
                             return;
                         }
                         qDebug() << "Ignoring file put offset of file" << unsigned(answer.fileId)
                                  << "while asking for file" << unsigned(fileId);
                         // Example: maxAttempts 3 asks with 3, 2 and 1 left, and a third
                         // mismatching answer fails.
                         if (questionsLeft <= 1) {
                             onFailure();
                             return;
                         }
                         // the exchange is idle again here, so it can be asked once more
                         ask(onSuccess, onFailure, fileId, questionsLeft - 1);
                     },
                     exchange::anyFailure(onFailure)});
}

// Only the running exchange is aborted, and no callback is called here.
void FilePutOffsetGetter::abort() { exchange_.abort(); }

}  // namespace kelo
