// SPDX-License-Identifier: MIT
pragma solidity 0.8.37;

interface IToken {
    function balanceOf(address who) external view returns (uint256);
    function approve(address spender, uint256 amount) external returns (bool);
    function transfer(address to, uint256 amount) external returns (bool);
    function transferFrom(address from, address to, uint256 amount) external returns (bool);
    function permit(address owner, address spender, uint256 value, uint256 deadline, uint8 v, bytes32 r, bytes32 s)
        external;
    function receiveWithAuthorization(
        address from, address to, uint256 value, uint256 validAfter, uint256 validBefore, bytes32 nonce,
        uint8 v, bytes32 r, bytes32 s
    ) external;
}

interface IRollupDeposit {
    function deposit(address _to, uint16 _assetIndex, uint8 _routeType, uint256 _amount) external payable;
}

/// Deposits paid by a relayer: pulls the signer's tokens by a signed authorization (USDC) or permit
/// (tokens with EIP-2612) and deposits them to the rollup for the signer.
contract GaslessDepositor {
    IRollupDeposit public immutable rollup;
    address public immutable usdc;

    event GaslessDeposit(address indexed owner, address token, uint16 assetIndex, uint8 routeType, uint256 amount);

    constructor(address rollup_, address usdc_) {
        rollup = IRollupDeposit(rollup_);
        usdc = usdc_;
    }

    function depositWithAuthorization(
        address from, uint256 value, uint256 validAfter, uint256 validBefore, bytes32 nonce, uint8 v, bytes32 r,
        bytes32 s
    ) external {
        IToken(usdc).receiveWithAuthorization(from, address(this), value, validAfter, validBefore, nonce, v, r, s);
        _deposit(usdc, from, 3, 0, value);
    }

    function depositWithPermit(
        address token, uint16 assetIndex, uint8 routeType, address owner, uint256 value, uint256 deadline, uint8 v,
        bytes32 r, bytes32 s
    ) external {
        IToken(token).permit(owner, address(this), value, deadline, v, r, s);
        require(IToken(token).transferFrom(owner, address(this), value), "Transfer failed");
        _deposit(token, owner, assetIndex, routeType, value);
    }

    function _deposit(address token, address owner, uint16 assetIndex, uint8 routeType, uint256 value) private {
        require(IToken(token).approve(address(rollup), value), "Approve failed");
        rollup.deposit(owner, assetIndex, routeType, value);
        emit GaslessDeposit(owner, token, assetIndex, routeType, value);
    }
}

/// Batched reads and writes at the usual multicall address.
contract Multicall3 {
    struct Call3 {
        address target;
        bool allowFailure;
        bytes callData;
    }

    struct Result {
        bool success;
        bytes returnData;
    }

    function aggregate3(Call3[] calldata calls) external payable returns (Result[] memory returnData) {
        returnData = new Result[](calls.length);
        for (uint256 i = 0; i < calls.length; i++) {
            (bool ok, bytes memory data) = calls[i].target.call(calls[i].callData);
            if (!ok && !calls[i].allowFailure) {
                assembly {
                    revert(add(data, 32), mload(data))
                }
            }
            returnData[i] = Result(ok, data);
        }
    }

    function getBlockNumber() external view returns (uint256) {
        return block.number;
    }

    function getCurrentBlockTimestamp() external view returns (uint256) {
        return block.timestamp;
    }

    function getEthBalance(address who) external view returns (uint256) {
        return who.balance;
    }
}

/// Holds tokens that reached the exchange's address on a chain where it cannot take them; only the owner of
/// the L1 address they belong to may move them to the claim contract.
contract TokenRescue {
    event TokensRescued(address indexed recipient, address token, address claimContract, uint256 amount);

    function rescueTokens(address zkquarvelRecipient, address token, address claimContract) external {
        require(msg.sender == zkquarvelRecipient, "Not permitted");
        uint256 amount = IToken(token).balanceOf(address(this));
        if (amount > 0) {
            require(IToken(token).transfer(claimContract, amount), "Transfer failed");
            TokenClaim(claimContract).credit(zkquarvelRecipient, token, amount);
        }
        emit TokensRescued(zkquarvelRecipient, token, claimContract, amount);
    }
}

/// Pays out rescued tokens to the owner of the address they were rescued for.
contract TokenClaim {
    address public immutable admin;
    address public rescuer;
    mapping(address => mapping(address => uint256)) public claimable;

    event Claimed(address indexed owner, address token, uint256 amount);

    constructor() {
        admin = msg.sender;
    }

    function setRescuer(address rescuer_) external {
        require(msg.sender == admin && rescuer == address(0), "Not permitted");
        rescuer = rescuer_;
    }

    /// The rescue contract has just paid the tokens in.
    function credit(address owner, address token, uint256 amount) external {
        require(msg.sender == rescuer, "Not permitted");
        claimable[owner][token] += amount;
    }

    function claim(address _owner, address token) external {
        require(msg.sender == _owner, "Not permitted");
        uint256 amount = claimable[_owner][token];
        claimable[_owner][token] = 0;
        if (amount > 0) require(IToken(token).transfer(_owner, amount), "Transfer failed");
        emit Claimed(_owner, token, amount);
    }
}

/// Name look-ups at the universal resolver's address: reverse (address -> name) and forward (name -> address)
/// for the names the testbed's operator sets.
contract NameResolver {
    address public immutable operator;
    mapping(address => string) public nameOf;
    mapping(bytes32 => address) public addressOf;

    constructor(address operator_) {
        operator = operator_;
    }

    function setName(address who, string calldata name, bytes32 node) external {
        require(msg.sender == operator, "Only the operator");
        nameOf[who] = name;
        addressOf[node] = who;
    }

    function reverseWithGateways(bytes calldata reverseName, uint256, string[] calldata)
        external
        view
        returns (string memory resolvedName, address resolver, address reverseResolver)
    {
        require(reverseName.length == 20, "Invalid reverse name");
        return (nameOf[address(bytes20(reverseName))], address(this), address(this));
    }

    function resolveWithGateways(bytes calldata, bytes calldata data, string[] calldata)
        external
        view
        returns (bytes memory result, address resolver)
    {
        require(data.length >= 36, "Unsupported resolver call");
        bytes32 node = bytes32(data[4:36]);
        return (abi.encode(addressOf[node]), address(this));
    }
}
