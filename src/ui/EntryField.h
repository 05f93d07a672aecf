#pragma once

// The fields of an entry that the window copies to the clipboard.
enum class EntryField { UserName, PassWord, URL };
