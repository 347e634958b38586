"""A Dijkstra of our own over directed edges, to check the solvers' costs against: it knows the network only by the
rows of the edge and turn cursors of the Python package. A place is a source feature's OID and a share of the way along
the feature, as a located point's SourceOID and PosAlong give it."""

import heapq
import math

EDGE_FIELDS = ["EID", "SOURCEOID", "FROMPOSITION", "TOPOSITION", "FROMJUNCTION", "TOJUNCTION", "ISRESTRICTED", "COST"]


class EdgeSearch:
    """A Dijkstra over directed edges that knows the network only by the rows of the edge and turn cursors."""

    def __init__(self, network, mode):
        self.edges = {}
        self.leaving = {}
        self.of_feature = {}
        for eid, oid, start, end, tail, head, restricted, cost in network.edge_cursor(EDGE_FIELDS, travel_mode=mode):
            self.edges[eid] = (oid, start, end, tail, head, restricted, cost)
            if not restricted:
                self.leaving.setdefault(tail, []).append(eid)
            self.of_feature.setdefault(oid, []).append(eid)
        # A restricted turn may pass several edges: a walk is known by its last edge and the longest end of it that
        # begins some restricted turn, and it may not take an edge that would complete one.
        self.banned = set()
        self.turn_starts = set()
        for edge_eids, restricted in network.turn_cursor(["EDGEEIDS", "ISRESTRICTED"], travel_mode=mode):
            if restricted:
                self.banned.add(tuple(edge_eids))
                self.turn_starts.update(tuple(edge_eids[:length]) for length in range(1, len(edge_eids)))

    def follow(self, walked, eid):
        """The end of the walk that matters once it takes the edge, or None where that completes a restricted turn."""
        walked += (eid,)
        ends = [walked[start:] for start in range(len(walked))]
        if any(end in self.banned for end in ends):
            return None
        return next((end for end in ends if end in self.turn_starts), ())

    def arcs_at(self, oid, position):
        """The usable directed edges of a feature that hold the position, with its share of the way along each."""
        for eid in self.of_feature[oid]:
            _, start, end, _, _, restricted, _ = self.edges[eid]
            if not restricted and min(start, end) <= position <= max(start, end):
                yield eid, (position - start) / (end - start)

    def cost(self, origin, destination):
        best = math.inf
        targets = dict(self.arcs_at(*destination))
        queue = []
        for eid, share in self.arcs_at(*origin):
            cost = self.edges[eid][6]
            if eid in targets and targets[eid] >= share:
                best = min(best, cost * (targets[eid] - share))
            heapq.heappush(queue, (cost * (1 - share), eid, self.follow((), eid)))
        done = set()
        while queue and queue[0][0] < best:
            reached, eid, walked = heapq.heappop(queue)
            if (eid, walked) in done:
                continue
            done.add((eid, walked))
            for following in self.leaving.get(self.edges[eid][4], []):
                onward = self.follow(walked, following)
                if onward is None:
                    continue
                cost = self.edges[following][6]
                if following in targets:
                    best = min(best, reached + cost * targets[following])
                heapq.heappush(queue, (reached + cost, following, onward))
        return None if best == math.inf else best
