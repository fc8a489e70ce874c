/*
 * Keeps the word tiles of a sentence puzzle and checks the answer they spell. Mouse moves drag the
 * selected tile; the first move after the drag ends snaps it to a row, pushes apart the tiles it
 * overlaps and runs the solve test. A right click or a typed word sends a tile to the end of the
 * last row. ComposeAnswerText reads the rows top to bottom and each row left to right;
 * AnswerSpellsSentence compares that text with the sentence, ignoring case. SelectedTile,
 * TileDragging and LastMouseX/Y carry the interaction from one call to the next.
 */
#include "learn/TileBoard.h"

#include <QPainter>
#include <QRect>
#include <algorithm>
#include <vector>

#include "core/Words.h"
#include "learn/SentenceLayout.h"
#include "platform/CNumbers.h"
#include "platform/Cp1251.h"
#include "platform/HiDpi.h"

namespace lq {

bool AnswerSpellsSentence(std::string_view answer, std::string_view stract) {
    const std::string sentence = SentenceTileText(stract);
    // A sentence without words is spelled by the answer without words.
    if (sentence.empty()) return answer.empty();
    return Cp1251Lower(answer) == Cp1251Lower(sentence) + " ";
}

bool TypedWordContinuesAnswer(std::string_view answer, std::string_view typed, std::string_view stract) {
    std::string said(answer);
    said += TrimCtl(typed);
    said += ' ';
    const std::string c = Cp1251Lower(said);
    std::string s = Cp1251Lower(SentenceTileText(stract)) + " ";
    // Only a sentence longer than the guess is cut; a guess longer than the whole sentence never
    // compares equal.
    if (s.size() > c.size()) s.resize(c.size());
    return c == s;
}

void TileBoard::ResetInteraction() {
    SelectedTile = -1;
    TileDragging = false;
}

// The edges themselves are no hit, since every comparison is strict. Each tile tested also gets
// its colour reset, to hover or to its row's colour.
bool TileBoard::HitTest(WordTile& tile, int x, int y) {
    if (tile.Left < x && x < tile.Left + tile.Width && tile.Top < y && y < tile.Top + tile.Height) {
        tile.Color = kHoverTileColor;
        return true;
    }
    tile.Color = RowColor(tile);
    return false;
}

void TileBoard::MouseMove(bool dragHeld, int x, int y) {
    std::vector<WordTile>& tiles = board_.WordTiles;
    const int n = board_.WordTileCount();
    if (SelectedTile >= n) SelectedTile = -1;
    if (dragHeld) {
        // A tile follows the pointer only while the pointer is more than 10 pixels inside the
        // board; outside that margin the drag pauses, and LastMouseX/Y keep the last accepted
        // point.
        if (SelectedTile != -1 && 10 < x && x < width_ - 10 && 10 < y && y < height_ - 10) {
            WordTile& t = tiles[SelectedTile];
            t.Left += x - LastMouseX;
            t.Top += y - LastMouseY;
            LastMouseX = x;
            LastMouseY = y;
            NotifyRepaint();
        }
        // Set even when no tile is selected, so the next move without the button still runs the
        // drop and its solve test.
        TileDragging = true;
        return;
    }

    if (TileDragging) {
        DropSelectedTile();
        TileDragging = false;
        // The push can change the order in which the row reads, so the test runs again.
        if (ResolveRowOverlaps()) RunSolveTest();
    }

    // The tiles are drawn in index order, so the one on top is the last one hit.
    int hit = -1;
    // Tiles after the hit were reset to their row colour by HitTest; tiles before it keep whatever
    // colour they had.
    for (int i = n - 1; i >= 0; --i) {
        if (HitTest(tiles[i], x, y)) {
            hit = i;
            break;
        }
    }
    if (hit == -1) {
        if (SelectedTile != -1) {
            tiles[SelectedTile].Color = RowColor(tiles[SelectedTile]);
            NotifyRepaint();
        }
        SelectedTile = -1;
        return;
    }
    if (hit != SelectedTile) {
        if (SelectedTile != -1) tiles[SelectedTile].Color = RowColor(tiles[SelectedTile]);
        SelectedTile = hit;
        NotifyRepaint();
    }
    LastMouseX = x;
    LastMouseY = y;
}

void TileBoard::MouseUp(bool rightButton) {
    if (rightButton && SelectedTile != -1) PlaceCurrentWord();
}

// Rounds Top to the nearest row: Top/pitch plus a half, then cut to an integer. With pitch 30, a
// Top of 47 gives 2.07, so row 2 and Top 64; a Top of 40 gives 1.83, so row 1 and Top 34.
void TileBoard::SnapSelected() {
    WordTile& t = board_.WordTiles[SelectedTile];
    // A pitch of zero or less is taken as 1, so the division below never divides by zero.
    const int pitch = board_.RowPitch > 0 ? board_.RowPitch : 1;
    const float p = static_cast<float>(pitch);
    const float v = p * (static_cast<float>(t.Top) / p + 0.5f);
    const int row = TruncToInt(static_cast<double>(v / p));
    t.Row = row;
    t.Top = row * pitch + 4;
    // A row whose top would lie below the board is replaced by the row above it.
    if (t.Top > height_ - 4) {
        t.Row = row - 1;
        t.Top = (row - 1) * pitch + 4;
    }
    NotifyRepaint();
}

void TileBoard::DropSelectedTile() {
    // An index left over from a board that has since lost tiles is dropped. The solve test runs
    // with or without a selection.
    if (SelectedTile >= board_.WordTileCount()) SelectedTile = -1;
    if (SelectedTile != -1) SnapSelected();
    RunSolveTest();
}

bool TileBoard::RunSolveTest() {
    const std::string answer = ComposeAnswerText();
    // SentenceSource, when set, takes the place of the board's own sentence; the same rule is used
    // in PlaceTypedWord.
    const std::string sentence = SentenceSource ? SentenceSource() : board_.SentenceText;
    const bool solved = AnswerSpellsSentence(answer, sentence);
    if (SolveResult) SolveResult(solved);
    return solved;
}

// A board without tiles is tested at once: the empty answer solves only a sentence without words.
bool TileBoard::SolveIfWordless() {
    if (board_.WordTileCount() != 0) return false;
    return RunSolveTest();
}

std::string TileBoard::ComposeAnswerText() const {
    const std::vector<WordTile>& tiles = board_.WordTiles;
    std::string answer;
    std::vector<int> rowTiles;
    // Only rows 0 to kAnswerRows-1 are read, so tiles on row -1 (not yet placed) are left out of
    // the answer.
    for (int row = 0; row < kAnswerRows; ++row) {
        rowTiles.clear();
        for (int i = 0; i < board_.WordTileCount(); ++i)
            if (tiles[i].Row == row) rowTiles.push_back(i);
        // A stable sort, so that tiles with equal Left keep their index order.
        std::stable_sort(rowTiles.begin(), rowTiles.end(),
                         [&](int a, int b) { return tiles[a].Left < tiles[b].Left; });
        for (int i : rowTiles) {
            const WordTile& t = tiles[i];
            // A tile with an input edit counts as its own word only when the text typed there
            // matches it after lower-casing and NormalizeWord; otherwise "***" makes the whole
            // answer fail.
            if (t.InputEdit < 0) {
                answer += t.Text;
            } else {
                const std::string typed = EditText ? EditText(t.InputEdit) : std::string();
                answer += NormalizeWord(Cp1251Lower(typed)) == NormalizeWord(Cp1251Lower(t.Text)) ? t.Text : "***";
            }
            answer += ' ';
        }
    }
    return answer;
}

// Pushes the selected tile's row neighbours outward until at least 3 pixels lie between tiles. The
// selected tile itself stays put. Returns whether any tile moved.
bool TileBoard::ResolveRowOverlaps() {
    if (SelectedTile < 0 || SelectedTile >= board_.WordTileCount()) return false;
    std::vector<WordTile>& tiles = board_.WordTiles;
    const int s = SelectedTile;
    const int l = tiles[s].Left;
    const int r = tiles[s].Row;
    struct Entry {
        int index;
        int value;
        int width;
    };
    auto byValue = [](const Entry& a, const Entry& b) { return a.value < b.value; };
    bool moved = false;

    std::vector<Entry> side;
    for (int i = 0; i < board_.WordTileCount(); ++i)
        if (i != s && tiles[i].Row == r && tiles[i].Left <= l) side.push_back({i, tiles[i].Left, tiles[i].Width});
    // The value l+1 sorts the selected tile after any neighbour with the same Left, so that
    // neighbour is pushed left.
    side.push_back({s, l + 1, tiles[s].Width});
    std::stable_sort(side.begin(), side.end(), byValue);
    // Walks from the selected tile leftward, and each pushed tile's new value is used for the next
    // comparison, so the push cascades. With the selected tile at 100 and a neighbour at 60 that
    // is 50 wide, 110 > 97, so the neighbour moves to 100-50-4 = 46. With only the selected tile,
    // k starts at 0 and the loop does not run.
    for (size_t k = side.size() - 1; k >= 1; --k) {
        Entry& prev = side[k - 1];
        if (prev.value + prev.width > side[k].value - 3) {
            prev.value = side[k].value - prev.width - 4;
            tiles[prev.index].Left = prev.value;
            moved = true;
        }
    }

    side.clear();
    for (int i = 0; i < board_.WordTileCount(); ++i)
        if (i != s && tiles[i].Row == r && tiles[i].Left >= l) side.push_back({i, tiles[i].Left, tiles[i].Width});
    // The value l-1 sorts the selected tile before any neighbour with the same Left; the right
    // pass then pushes tiles rightward in the same way.
    side.push_back({s, l - 1, tiles[s].Width});
    std::stable_sort(side.begin(), side.end(), byValue);
    for (size_t k = 1; k < side.size(); ++k) {
        const Entry& prev = side[k - 1];
        if (side[k].value < prev.value + prev.width + 3) {
            side[k].value = prev.value + prev.width + 4;
            tiles[side[k].index].Left = side[k].value;
            moved = true;
        }
    }
    NotifyRepaint();
    return moved;
}

// Finds the lowest row in use (the largest Top among tiles with a row) and the rightmost right
// edge there, at least 10. The tile goes 15 pixels after that edge, or to x 25 on the next row
// when its right edge would pass width-45. On a 600-pixel board, a row ending at 500 and an
// 80-pixel tile give 580 > 555, so the tile wraps. With no placed tile, y is 0 and x is 25.
void TileBoard::PlaceCurrentWord() {
    if (SelectedTile < 0 || SelectedTile >= board_.WordTileCount()) return;
    std::vector<WordTile>& tiles = board_.WordTiles;
    bool any = false;
    int y = 0;
    for (const WordTile& t : tiles) {
        if (t.Row == -1) continue;
        if (!any || t.Top > y) y = t.Top;
        any = true;
    }
    int x = 10;
    for (const WordTile& t : tiles)
        if (t.Row != -1 && t.Top == y) x = std::max(x, t.Left + t.Width);
    WordTile& sel = tiles[SelectedTile];
    if (sel.Width + x > width_ - 45) {
        x = 25;
        y += board_.RowPitch;
    } else {
        x += 15;
    }
    sel.Left = x;
    sel.Top = y;
    // Snaps the tile to a row and runs the solve test.
    DropSelectedTile();
}

bool TileBoard::PlaceTypedWord(std::string_view typed) {
    const std::string sentence = SentenceSource ? SentenceSource() : board_.SentenceText;
    // A word that does not continue the answer is refused before any tile is looked at.
    if (!TypedWordContinuesAnswer(ComposeAnswerText(), typed, sentence)) return false;
    const std::string word = Cp1251Lower(TrimCtl(typed));
    std::vector<WordTile>& tiles = board_.WordTiles;
    // The first unplaced tile whose text matches, ignoring case, is taken; duplicate words are
    // used up in index order.
    for (int i = 0; i < board_.WordTileCount(); ++i) {
        if (tiles[i].Row == -1 && Cp1251Lower(tiles[i].Text) == word) {
            SelectedTile = i;
            tiles[i].Color = kPlacedTileColor;
            PlaceCurrentWord();
            return true;
        }
    }
    return false;
}

void TileBoard::Draw(QImage& image, const QFont& font, int ascent) const {
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    // The background covers width_ by height_, while the row lines below use the picture's logical
    // size.
    p.fillRect(QRect(0, 0, width_, height_), BgrColor(kBoardColor));

    // In logical pixels: on a picture of a higher device pixel ratio each line covers that many
    // pixel rows, and the text is drawn at the picture's resolution.
    const QSize size = LogicalSize(image);
    const int pitch = board_.RowPitch;
    if (pitch > 0) {
        int k = 1;
        // The do-while draws the line at one pitch even when that lies at or below the picture's
        // height.
        do {
            p.fillRect(QRect(0, k * pitch, size.width(), 1), BgrColor(kRowLineColor));
            ++k;
        } while (k * pitch < size.height());
    }

    p.setFont(font);
    const QPen outline(BgrColor(kTileOutlineColor));
    const QPen text(Qt::black);
    // Finer than a pixel, the outline's middle lies half a logical pixel inside the tile's edge,
    // so that it covers the edge's logical pixels exactly (at 1:1 the pixel grid does that).
    const qreal half = image.devicePixelRatio() == 1.0 ? 0.0 : 0.5;
    // Tiles are drawn in index order, so later tiles cover earlier ones, which matches the
    // top-down hit test in MouseMove.
    for (const WordTile& t : board_.WordTiles) {
        p.setPen(outline);
        p.setBrush(BgrColor(t.Color));
        // The outline covers Left .. Left+Width-1 and Top .. Top+Height-1.
        p.drawRoundedRect(QRectF(t.Left + half, t.Top + half, t.Width - 1, t.Height - 1), 6, 6);
        p.setPen(text);
        // The text starts 6 pixels inside the tile, with its baseline ascent below that.
        p.drawText(t.Left + 6, t.Top + 6 + ascent, FromCp1251(t.Text));
    }
}

}  // namespace lq
